// The commands of bulk import and the clipboard: the wizard's import and pasted files run on the import
// worker with the progress dialog; copies and single pasted documents are made here on the GUI thread.
#include "ui/import/import_commands.h"

#include "core/db/doc_database.h"
#include "core/db/icon_work_table.h"
#include "core/import/import_walk.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/store/clipboard_data.h"
#include "core/store/doc_saver.h"
#include "core/store/file_kind.h"
#include "ui/docs/nd_props_form.h"
#include "ui/import/imp_progr_form.h"
#include "ui/import/imp_thread.h"
#include "ui/import/imp_wiz_form.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

bool Usable(const xImportEnv &env)
{
    // Every command starts with this check, so the later dereferences of doc_saver, ds_refs() and
    // ds_docs() are done without further null tests.
    return env.db && env.db->IsOpen() && env.doc_saver && env.db->ds_refs() && env.db->ds_docs();
}

xImportOutcome Outcome(const xImportResult &r)
{
    // Keeps the made folders, the made documents and the stop flag; the imported count and
    // folder_error are only used by ReportFolderError.
    return {r.folders, r.documents, r.stopped};
}

void ReportFolderError(const xImportEnv &env, const xImportResult &r)
{
    // A box appears only when the import ended on a folder error; its text ends with the count of
    // documents imported before that point, e.g. "... 12 document(s) were imported."
    if (!r.folder_error.isEmpty())
        MsgBox::Error(env.owner,
                      r.folder_error +
                          u"\n\nThe import stopped there; %1 document(s) were imported."_s.arg(r.imported));
}

xImportOptions Options(const xImportEnv &env)
{
    xImportOptions o;
    o.compress = env.use_compression;
    o.bounds = env.doc_saver->container_bounds();
    // Icons are left for later exactly when the database link has an icon work table; compression
    // follows the setting and the bounds come from the store.
    o.icons_later = HasIconWorkTable(*env.db->Link());
    return o;
}

// Stores prepared documents one by one; an error is shown and ends the paste.
class PasteStore
{
public:
    // Builds the storage target by dereferencing the store and both datasets, so it must only be
    // made after Usable(env) has held.
    PasteStore(const xImportEnv &env, int folder)
        : env_(env), folder_(folder), target_{*env.doc_saver, *env.db->ds_refs(), *env.db->ds_docs(),
                                              env.use_compression}
    {
    }
    // Returns true in every case; if StorePreparedDocument throws, the append is skipped and the
    // exception reaches the caller.
    bool Store(xPreparedDocument &doc, const QString &notes = {})
    {
        // Identifiers are appended in the order the documents are stored, which is the order the
        // xImportOutcome promises.
        outcome.documents.append(StorePreparedDocument(target_, doc, notes, folder_));
        return true;
    }
    xImportOutcome outcome;

private:
    // Held by reference: the store must not outlive the environment it was made from.
    const xImportEnv &env_;
    int folder_;
    xDocTarget target_;
};

// Asks the name and notes of pasted content that brings none; false when the user cancels.
bool AskProperties(const xImportEnv &env, QString &name, QString &notes)
{
    // Without the shared properties dialog nothing can be asked, so the paste ends as if
    // cancelled.
    if (!env.nd_props)
        return false;
    QStringList lines;
    if (!AskNewDocumentProperties(*env.nd_props, name, lines))
        return false;
    // The dialog gives notes as separate lines; they are stored as one newline-joined text.
    notes = lines.join(u'\n');
    return true;
}

// Content that brings no name: the name and notes are asked, then it is made and stored.
void AskAndStore(const xImportEnv &env, PasteStore &store,
                 const std::function<xPreparedDocument(const QString &name)> &prepare)
{
    QString name, notes;
    if (!AskProperties(env, name, notes))
        return;
    // The busy state starts only after the user has answered the dialog and covers preparing and
    // storing.
    BusyScope busy;
    xPreparedDocument doc = prepare(name);
    store.Store(doc, notes);
}

void Refuse(const xImportEnv &env, const QString &detail = {})
{
    // Text 1013 is always shown; a detail, when given, follows it after a blank line.
    MsgBox::Warning(env.owner, LangString(1002),
                    detail.isEmpty() ? LangString(1013) : LangString(1013) + u"\n\n"_s + detail);
}

} // namespace

xImportOutcome RunImportWizard(Timp_wiz &wizard, const xImportEnv &env)
{
    if (!Usable(env))
        return {};
    // Prepare must come before each exec, as the wizard requires; dest_id and the tree are read
    // only after "Finish".
    wizard.Prepare(env.db, env.sort_folders, env.wait_f);
    if (MsgBox::Exec(&wizard) != QDialog::Accepted)
        return {};
    // The tree is taken out of the wizard so the import owns it and TreeView1 is emptied.
    xImportTree tree = wizard.TakeTree();
    return ImportTreeWithProgress(tree, wizard.dest_id, env);
}

xImportOutcome ImportTreeWithProgress(xImportTree &tree, int dest_id, const xImportEnv &env)
{
    if (!Usable(env))
        return {};
    Timp_progr dialog(env.owner);
    dialog.wizard_mode = true;
    xDocTarget target{*env.doc_saver, *env.db->ds_refs(), *env.db->ds_docs(), env.use_compression};
    const xImportOptions options = Options(env);
    const xImportResult r =
        RunImportWithProgress(dialog, *env.db, target, [&](xImportSink &sink, xImportControl &control) {
            return ImportTree(tree, dest_id, options, sink, control);
        });
    ReportFolderError(env, r);
    return Outcome(r);
}

xImportOutcome ImportPastedFilesWithProgress(const QStringList &paths, int folder, const xImportEnv &env)
{
    // An empty path list returns an empty outcome without showing the progress dialog.
    if (!Usable(env) || paths.isEmpty())
        return {};
    Timp_progr dialog(env.owner);
    dialog.wizard_mode = false;
    dialog.paste_list = paths;
    xDocTarget target{*env.doc_saver, *env.db->ds_refs(), *env.db->ds_docs(), env.use_compression};
    const xImportOptions options = Options(env);
    // The document types are read here, once: the worker does not use the connection.
    const QList<xDocTypeRow> types = DocumentTypeRows(*env.db->Link());
    // The type rows are captured by value, so the check carries its own copy and reads nothing
    // from the database while the worker runs.
    const auto is_document = [types](const QString &name) {
        return DocumentKindOfFile(types, name).has_value();
    };
    const xImportResult r =
        RunImportWithProgress(dialog, *env.db, target, [&](xImportSink &sink, xImportControl &control) {
            return ImportPastedFiles(paths, folder, options, is_document, sink, control);
        });
    ReportFolderError(env, r);
    return Outcome(r);
}

bool CopyDocument(const xImportEnv &env, int doc_id)
{
    // Identifiers of zero or below are rejected without a box.
    if (!Usable(env) || doc_id <= 0)
        return false;
    try {
        BusyScope busy;
        const xClipDocument doc = ReadClipDocument(*env.db->Link(), doc_id);
        QMimeData *data = MakeCopyMimeData(doc, env.doc_saver->temp_dir() + u"clipboard"_s);
        // The clipboard takes ownership of the MIME data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        return true;
    } catch (const std::exception &e) {
        // An xError supplies its own message; any other std::exception falls back to what().
        const auto *x = dynamic_cast<const xError *>(&e);
        MsgBox::Error(env.owner, x ? x->message() : QString::fromUtf8(e.what()));
        return false;
    }
}

bool CopyDocuments(const xImportEnv &env, const QList<xBatchDoc> &docs)
{
    if (!Usable(env) || docs.isEmpty())
        return false;
    try {
        xCopyBuilder builder(env.doc_saver->temp_dir() + u"clipboard"_s);
        const xBatchResult r = RunDocumentBatch(
            env.owner, u"Copying documents..."_s, u"copied"_s, docs,
            [&](const xBatchDoc &doc) { builder.Add(ReadClipDocument(*env.db->Link(), doc.doc_id)); });
        // When the batch was stopped or nothing could be read, the clipboard is left as it was.
        if (r.stopped || builder.Count() == 0)
            return false;
        QGuiApplication::clipboard()->setMimeData(builder.Take());
        return true;
    } catch (const xError &e) {
        MsgBox::Error(env.owner, e.message());
        return false;
    }
}

xImportOutcome PasteDocuments(const xImportEnv &env, int folder_id)
{
    return PasteDocuments(env, folder_id, QGuiApplication::clipboard()->mimeData());
}

xImportOutcome PasteDocuments(const xImportEnv &env, int folder_id, const QMimeData *data)
{
    if (!Usable(env))
        return {};
    const QList<xDocTypeRow> types = DocumentTypeRows(*env.db->Link());
    // The first read, with false, only decides whether anything usable is there, so unusable
    // content is refused before the folder check: an empty clipboard with folder 0 gives text
    // 1013, not 1011.
    if (ReadPasteOffer(data, types, false).source == xPasteSource::None) {
        Refuse(env);
        return {};
    }
    if (folder_id <= 0) {
        MsgBox::Warning(env.owner, LangString(1002), LangString(1011));
        return {};
    }
    // The second read, with true, gives the offer that is used; it can still come back as None,
    // with offer.error shown as the detail.
    xPasteOffer offer = ReadPasteOffer(data, types, true);
    if (offer.source == xPasteSource::Files)
        return ImportPastedFilesWithProgress(offer.files, folder_id, env);
    if (offer.source == xPasteSource::None) {
        Refuse(env, offer.error);
        return {};
    }

    PasteStore store(env, folder_id);
    // Taken before the switch because the file-bytes lambda needs it when it is called later.
    const QString work_dir = env.doc_saver->temp_dir();
    try {
        switch (offer.source) {
        case xPasteSource::Object: {
            // Every copied document becomes a new one of its own.
            BusyScope busy;
            for (const xClipDocument &object : offer.objects) {
                xPreparedDocument doc = PrepareClipDocument(object, env.use_compression);
                store.Store(doc);
            }
            break;
        }
        case xPasteSource::VirtualFiles: {
            // Every virtual file is a PDF document with an entry of its own.
            BusyScope busy;
            // contents and virtual_files are indexed together, so the offer must hold one content
            // entry for every virtual file.
            for (qsizetype i = 0; i < offer.virtual_files.size(); ++i) {
                xPreparedDocument doc =
                    PreparePdfBytes(offer.contents[i], DocumentNameFromPath(offer.virtual_files[i].name),
                                    env.use_compression);
                store.Store(doc);
            }
            break;
        }
        case xPasteSource::Image: {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            // A picture that cannot be read is refused rather than stored as something else.
            if (image.isNull()) {
                Refuse(env);
                return {};
            }
            AskAndStore(env, store,
                        [&](const QString &name) { return PrepareImage(image, name, env.use_compression); });
            break;
        }
        case xPasteSource::FileBytes: {
            // The bytes are read again from the MIME data under the type the offer chose; no bytes
            // means refusal, not an empty document.
            const QByteArray bytes = data->data(offer.mime_type);
            if (bytes.isEmpty()) {
                Refuse(env);
                return {};
            }
            AskAndStore(env, store, [&](const QString &name) {
                return PrepareFileBytes(bytes, offer.extension, name, env.use_compression, work_dir);
            });
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &e) {
        const auto *x = dynamic_cast<const xError *>(&e);
        MsgBox::Error(env.owner, x ? x->message() : QString::fromUtf8(e.what()));
    }
    return store.outcome;
}

bool UpdatePasteCommand(const xImportEnv &env)
{
    return CanPaste(env, QGuiApplication::clipboard()->mimeData());
}

bool CanPaste(const xImportEnv &env, const QMimeData *data)
{
    // Only an open database is needed here, not the store, and an xError while reading the offer
    // counts as nothing to paste.
    if (!env.db || !env.db->IsOpen())
        return false;
    try {
        return ReadPasteOffer(data, DocumentTypeRows(*env.db->Link()), false).source != xPasteSource::None;
    } catch (const xError &) {
        return false;
    }
}
