// folioquell-cli commands of the document store: import files as documents of a folder, and show how a
// document is stored.
#include "app/cli/cli.h"

#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"
#include "core/store/file_kind.h"

#include <QFileInfo>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

int ParseId(const QString &text, const QString &what)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok)
        throw xError(u"%1 must be a number, not \"%2\""_s.arg(what, text));
    return id;
}

int RunImport(xCliContext &ctx)
{
    int folder_id = 0;
    bool has_folder = false;
    QString notes;
    int compress = -1; // -1: the "use_compression" setting
    QStringList files;
    const QStringList &a = ctx.args;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == u"--folder"_s && i + 1 < a.size()) {
            folder_id = ParseId(a[++i], u"The folder"_s);
            has_folder = true;
        } else if (a[i] == u"--notes"_s && i + 1 < a.size()) {
            notes = a[++i];
        } else if (a[i] == u"--compress"_s) {
            compress = 1;
        } else if (a[i] == u"--no-compress"_s) {
            compress = 0;
        } else if (a[i] == u"--"_s) {
            files += a.mid(i + 1);
            break;
        } else if (a[i].startsWith(u"--"_s)) {
            throw xError(u"import: unknown or incomplete option \"%1\""_s.arg(a[i]));
        } else {
            files.append(a[i]);
        }
    }
    if (!has_folder)
        throw xError(u"import needs --folder ID"_s);
    if (files.isEmpty())
        throw xError(u"import needs at least one file"_s);
    if (compress < 0) {
        xRegValues reg_vals;
        reg_vals.Load();
        compress = reg_vals.AsBoolean(u"use_compression"_s) ? 1 : 0;
    }

    xDocDatabase &db = ctx.Database();
    QSqlQuery q = db.Link()->Exec(u"select count(*) from folders where f_id=?"_s, {folder_id});
    if (!q.next() || q.value(0).toInt() == 0)
        throw xError(u"There is no folder with the identifier %1"_s.arg(folder_id));

    xOleDocSaver saver(*db.ds_d_cont());
    xDocTarget target{saver, *db.ds_refs(), *db.ds_docs(), compress == 1};
    bool failed = false;
    for (const QString &file : files) {
        try {
            const int id = AddDocumentFromFile(target, QFileInfo(file).absoluteFilePath(), notes, folder_id);
            ctx.out << id << '\n';
            ctx.out.flush();
        } catch (const xError &e) {
            ctx.err << file << ": " << e.message() << '\n';
            ctx.err.flush();
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

QString KindText(int kind)
{
    switch (kind) {
    case kDocumentKindImage:
        return u"image"_s;
    case kDocumentKindPdf:
        return u"PDF document"_s;
    default:
        return u"embedded object"_s;
    }
}

int RunShow(xCliContext &ctx)
{
    if (ctx.args.size() != 1)
        throw xError(u"show takes one document identifier"_s);
    const int id = ParseId(ctx.args[0], u"The document identifier"_s);
    xDocDatabase &db = ctx.Database();

    // The stored content is described as it is, without decoding it, so a broken one can be looked at.
    xPVXDataSet doc(db.ds_d_cont()->kind());
    doc.SetConnection(db.Link());
    doc.SetSQL(u"select * from doc where id="_s + QString::number(id));
    doc.Open();
    if (doc.RecordCount() == 0)
        throw xError(u"There is no document with the identifier %1"_s.arg(id));
    const QString name = doc.FieldByName(u"name"_s).AsString();
    const int kind = KindOfClassName(name);
    ctx.out << "Kind: " << kind << " (" << KindText(kind) << ")\n"
            << "Class name: " << name << '\n'
            << "Compressed: " << doc.FieldByName(u"compressed"_s).AsInteger() << '\n'
            << "Stored size: " << doc.FieldByName(u"document"_s).AsBytes().size() << '\n';

    xPVXDataSet refs(db.ds_d_cont()->kind());
    refs.SetConnection(db.Link());
    refs.SetSQL(u"select * from doc_refs where doc_id="_s + QString::number(id));
    refs.Open();
    if (refs.RecordCount() == 0) {
        ctx.out << "Entry: none\n";
    } else {
        ctx.out << "Entry:\n";
        for (int i = 0; i < refs.FieldCount(); ++i) {
            const xField f = refs.Fields(i);
            const QString col = f.Name().toLower();
            if (col == u"l_icon"_s || col == u"s_icon"_s)
                ctx.out << "  " << col << ": " << f.AsBytes().size() << " bytes\n";
            else
                ctx.out << "  " << col << ": " << f.AsString() << '\n';
        }
    }
    QSqlQuery q =
        db.Link()->Exec(u"select folder_id from referenc where doc_id=? order by folder_id"_s, {id});
    QStringList folders;
    while (q.next())
        folders.append(q.value(0).toString());
    ctx.out << "Folders: " << folders.join(u", "_s) << '\n';
    ctx.out.flush();
    return 0;
}

} // namespace

void AddStoreCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back({u"import"_s, u"--folder ID [--notes TEXT] [--compress|--no-compress] FILE..."_s,
                        u"import files as documents of a folder; prints each new identifier"_s, RunImport});
    commands.push_back(
        {u"show"_s, u"ID"_s, u"show how a document is stored and its folder entry"_s, RunShow});
    AddExportCliCommands(commands);
}
