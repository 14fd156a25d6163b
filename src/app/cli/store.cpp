// folioquell-cli commands of the document store: import files as documents of a folder, and show how a
// document is stored.
#include "app/cli/cli.h"
#include "app/cli/import_tree.h"

#include "core/db/doc_refs_ops.h"
#include "core/db/doc_table.h"
#include "core/db/folder_ops.h"
#include "core/db/kinds.h"
#include "core/search/recognition_queue.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// How long import waits for the recognition of the pictures it stored.
constexpr int kRecognitionWaitMs = 10 * 60 * 1000;

int RunImport(xCliContext &ctx)
{
    if (!ctx.IsSet(u"folder"_s))
        throw xError(u"import needs --folder ID"_s);
    const int folder_id = ctx.IntValue(u"folder"_s);
    const QString notes = ctx.Value(u"notes"_s);
    if (ctx.IsSet(u"compress"_s) && ctx.IsSet(u"no-compress"_s))
        throw xError(u"--compress and --no-compress cannot be used together"_s);
    // -1 means that neither flag was given. It is resolved from the use_compression setting below,
    // so the recursive and plain paths both receive 0 or 1.
    int compress = ctx.IsSet(u"compress"_s) ? 1 : ctx.IsSet(u"no-compress"_s) ? 0 : -1; // -1: the setting
    const QStringList &files = ctx.args;
    xRegValues reg_vals;
    reg_vals.Load();
    if (compress < 0)
        compress = reg_vals.AsBoolean(u"use_compression"_s) ? 1 : 0;

    if (ctx.IsSet(u"recursive"_s))
        return RunRecursiveImport(ctx, folder_id, notes, compress == 1);
    if (ctx.IsSet(u"types"_s))
        throw xError(u"--types goes with --recursive"_s);

    xDocDatabase &db = ctx.Database();
    // Asked once for a clear message up front; each document checks its folder again as it is stored.
    if (!FolderExists(db, folder_id))
        throw xError(u"There is no folder with the identifier %1"_s.arg(folder_id));

    // The text of imported pictures is recognised while the next files are imported; the command ends
    // once it is done.
    const std::unique_ptr<xTextRecognizer> recognizer =
        MakeTextRecognizer(reg_vals, db.db_type(), db.Location());
    xOleDocSaver saver(*db.ds_d_cont());
    xDocTarget target{saver, *db.ds_refs(), *db.ds_docs(), compress == 1};
    QStringList paths;
    // Paths are made absolute against the current directory before the import, so messages name
    // full paths.
    for (const QString &file : files)
        paths.append(QFileInfo(file).absoluteFilePath());
    // Identifiers are printed as their batch is committed: a printed identifier is a stored document.
    QList<int> stored;
    // The three callbacks are for a committed document, a failed file and a warning. Warnings do
    // not add to failed and do not change the exit status.
    const xBatchImportResult result = ImportFilesInBatches(
        target, paths, notes, folder_id,
        [&](const QString &, int id) {
            ctx.out << id << '\n';
            ctx.out.flush();
            stored.append(id);
        },
        [&](const QString &path, const QString &message) {
            ctx.err << path << ": " << message << '\n';
            ctx.err.flush();
        },
        [&](const QString &path, const QString &message) {
            ctx.err << path << ": warning: " << message << '\n';
            ctx.err.flush();
        });
    // After a stop, the documents already committed stay; their text is still extracted below.
    if (result.stopped) {
        ctx.err << result.stop_message << '\n';
        ctx.err.flush();
    }
    ExtractStoredTexts(ctx, *db.Link(), stored);
    if (recognizer)
        recognizer->WaitIdle(kRecognitionWaitMs);
    // The exit status is 1 when any file failed or the batches stopped, even if some documents
    // were stored.
    return result.failed > 0 || result.stopped ? 1 : 0;
}

QString KindText(DocumentKind kind)
{
    // Every kind other than Image and Pdf is described as an embedded object.
    switch (kind) {
    case DocumentKind::Image:
        return u"image"_s;
    case DocumentKind::Pdf:
        return u"PDF document"_s;
    default:
        return u"embedded object"_s;
    }
}

int RunShow(xCliContext &ctx)
{
    // Parses the first argument, and the label names it in any error message.
    const int id = CliNumber(ctx.args[0], u"The document identifier"_s);
    xDocDatabase &db = ctx.Database();

    // The stored content is described as it is, without decoding it, so a broken one can be looked at.
    const std::optional<xDocRow> doc = ReadDocRow(*db.Link(), id);
    if (!doc)
        throw xError(u"There is no document with the identifier %1"_s.arg(id));
    // The kind is derived from the class name stored in the row, not from the content bytes.
    const DocumentKind kind = KindOfClassName(doc->name);
    ctx.out << "Kind: " << DocumentKindCode(kind) << " (" << KindText(kind) << ")\n"
            << "Class name: " << doc->name << '\n'
            << "Compressed: " << doc->compressed << '\n'
            << "Stored size: " << doc->document.size() << '\n';

    const std::optional<QList<xEntryColumn>> entry = ReadEntryColumns(db, id);
    if (!entry) {
        ctx.out << "Entry: none\n";
    } else {
        ctx.out << "Entry:\n";
        for (const xEntryColumn &c : *entry) {
            // Lower-cased before comparing, so l_icon and s_icon match whatever case the column
            // names have. Icons are shown as a byte count and every other column as text.
            const QString col = c.name.toLower();
            if (col == u"l_icon"_s || col == u"s_icon"_s)
                ctx.out << "  " << col << ": " << c.bytes << " bytes\n";
            else
                ctx.out << "  " << col << ": " << c.text << '\n';
        }
    }
    QStringList folders;
    for (int folder_id : FoldersOfDocument(*db.Link(), id))
        folders.append(QString::number(folder_id));
    // A document in no folder prints "Folders: " with nothing after it.
    ctx.out << "Folders: " << folders.join(u", "_s) << '\n';
    ctx.out.flush();
    return 0;
}

} // namespace

void AddStoreCliCommands(std::vector<xCliCommand> &commands)
{
    commands.push_back(
        {u"import"_s,
         u"FILE... | --recursive DIR..."_s,
         u"import files as documents of a folder; prints each new identifier"_s,
         RunImport,
         {QCommandLineOption(u"folder"_s, u"the folder that receives the documents (required)"_s, u"ID"_s),
          QCommandLineOption(u"notes"_s, u"notes of every new document"_s, u"TEXT"_s),
          QCommandLineOption(u"compress"_s, u"store the contents compressed with bzip2"_s),
          QCommandLineOption(u"no-compress"_s, u"store the contents uncompressed"_s),
          QCommandLineOption(u"recursive"_s,
                             u"import each DIR as a folder with its tree (ID 0: the top level); "
                             u"prints \"id<TAB>path\" per document"_s),
          QCommandLineOption(u"types"_s, u"with --recursive: only these document types (.PDF,.JPG)"_s,
                             u"LIST"_s)},
         1});
    commands.push_back(
        {u"show"_s, u"ID"_s, u"show how a document is stored and its folder entry"_s, RunShow, {}, 1, 1});
    // Added last, so the export commands follow show in the list.
    AddExportCliCommands(commands);
}
