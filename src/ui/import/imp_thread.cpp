// The import worker xImpThread and the sink that serves its walk on the GUI thread, where the database
// connection and the windows live; the worker reads, decodes and encodes the files meanwhile.
#include "ui/import/imp_thread.h"

#include "core/db/doc_database.h"
#include "core/db/folder_ops.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "ui/import/imp_progr_form.h"
#include "ui/shell/message_box.h"

#include <QApplication>

#include <exception>
#include <type_traits>

using namespace Qt::StringLiterals;

xImpThread::xImpThread(xImportWalk walk, xImportSink &sink, xImportControl &control)
    : walk_(std::move(walk)), sink_(sink), control_(control)
{
}

void xImpThread::Start(QObject *context, std::function<void()> ended)
{
    task_ = RunInBackground(
        context, [this] { return walk_(sink_, control_); },
        [this, ended = std::move(ended)](xTaskResult<xImportResult> &result) {
            result_.emplace(std::move(result));
            ended();
        });
}

xDialogImportSink::xDialogImportSink(Timp_progr &dialog, xDocDatabase &db, xDocTarget &target)
    : xDatabaseImportSink(db, target), dialog_(dialog)
{
}

// Runs fn on the GUI thread and waits for it; an error it throws comes back as xError on the caller's side.
template <class Fn> auto xDialogImportSink::OnGuiThread(Fn &&fn)
{
    try {
        return CallOnThreadOf(&dialog_, std::forward<Fn>(fn));
    } catch (const xError &) {
        throw;
    } catch (const std::exception &e) {
        throw xError(QString::fromUtf8(e.what()));
    }
}

int xDialogImportSink::CreateFolder(int parent, const QString &name)
{
    return OnGuiThread([&] { return xDatabaseImportSink::CreateFolder(parent, name); });
}

int xDialogImportSink::StoreDocument(xPreparedDocument &doc, int folder)
{
    return OnGuiThread([&] { return xDatabaseImportSink::StoreDocument(doc, folder); });
}

void xDialogImportSink::FileFailed(const QString &path, const QString &message)
{
    OnGuiThread([&] {
        // The pointer, not the hourglass, while the user reads the box.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        MsgBox::Show(&dialog_, QMessageBox::Warning, LangString(1062), path + u'\n' + message);
        QApplication::restoreOverrideCursor();
    });
}

void xDialogImportSink::FileStarted(const QString &path, int done, int)
{
    OnGuiThread([&] { dialog_.ShowFile(path, done); });
}

void xDialogImportSink::FileFinished(int done, int found)
{
    OnGuiThread([&] { dialog_.SetProgress(done, found); });
}

bool xDialogImportSink::RemoveEmptyFolder(int id)
{
    return OnGuiThread([&] {
        QString text = LangString(1004);
        text.replace(u"%s"_s, FolderName(db_, id));
        if (MsgBox::Question(&dialog_, LangString(1005), text) != QMessageBox::Yes)
            return false;
        return xDatabaseImportSink::RemoveEmptyFolder(id);
    });
}

xImportResult RunImportWithProgress(Timp_progr &dialog, xDocDatabase &db, xDocTarget &target,
                                    const xImportWalk &walk)
{
    xImportControl control;
    dialog.control = &control;
    xDialogImportSink sink(dialog, db, target);
    xImpThread thread(walk, sink, control);
    thread.Start(&dialog, [&dialog] { dialog.ImportEnded(); });
    // The dialog closes once the worker has ended, after a confirmed stop too.
    dialog.exec();
    if (!thread.Ended()) {
        // Its loop was ended from outside (the application quits).
        control.RequestStop();
        thread.Finish();
    }
    dialog.control = nullptr;
    return thread.Result();
}
