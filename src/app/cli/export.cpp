// folioquell-cli export: writes one document to a file, as the window's Export does, to the path as given
// (an image in the format its extension names, a PDF as its bytes, an object as its native file), or
// several into a folder under their own names (--to DIR).
#include "app/cli/cli.h"

#include "core/shell/errors.h"
#include "core/store/doc_export.h"
#include "core/store/doc_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

int RunExport(xCliContext &ctx)
{
    if (ctx.IsSet(u"to"_s)) {
        // Each under its own name, a name taken twice with " (2)"; the files written are printed.
        const QString dir = QDir::current().absoluteFilePath(ctx.Value(u"to"_s));
        if (!QFileInfo(dir).isDir())
            throw xError(u"There is no folder \"%1\""_s.arg(QDir::toNativeSeparators(dir)));
        xDocDatabase &db = ctx.Database();
        QSet<QString> taken;
        return CliForEachId(ctx, ctx.args, u"The document identifier"_s, [&](int id) {
            ctx.out << QDir::toNativeSeparators(ExportDocumentToFolder(*db.Link(), id, dir, &taken)) << '\n';
            ctx.out.flush();
        });
    }
    if (ctx.args.size() != 2)
        throw xError(u"export takes ID PATH, or ID... --to DIR"_s);
    const int id = CliNumber(ctx.args[0], u"The document identifier"_s);
    xDocDatabase &db = ctx.Database();
    xOleDocSaver saver(*db.ds_d_cont());
    const QString path = QDir::current().absoluteFilePath(ctx.args[1]);
    if (!ExportDocument(saver, id, path))
        throw xError(u"There is no document with the identifier %1"_s.arg(id));
    ctx.out << QDir::toNativeSeparators(path) << '\n';
    ctx.out.flush();
    return 0;
}

} // namespace

void AddExportCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back(
        {u"export"_s,
         u"ID PATH | ID... --to DIR"_s,
         u"write a document to a file (an image in the format PATH's extension names, a PDF as "
         u"its bytes, an embedded document as its native file unless PATH names another type), or "
         u"documents into a folder under their own names"_s,
         RunExport,
         {QCommandLineOption(u"to"_s, u"write every document given into this folder under its own name"_s,
                             u"DIR"_s)},
         1,
         -1});
}
