// The backup and restore commands: dialogs, question, the progress window, and the work off the window's
// thread.
#include "ui/backup/backup_commands.h"

#include "core/backup/backup.h"
#include "core/backup/backup_job.h"
#include "core/db/doc_database.h"
#include "core/migrate/windows_db.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/backup/bup_create_form.h"
#include "ui/backup/bup_rest_form.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressDialog>

#include <atomic>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

void ShowError(QWidget *owner, const std::exception &e)
{
    const auto *x = dynamic_cast<const xError *>(&e);
    MsgBox::Error(owner, x ? x->message() : QString::fromUtf8(e.what()));
}

// A function that, called by the work, runs fn on context's thread and waits for it, passing its exception
// back to the caller.
std::function<void()> OnThreadOf(QObject *context, std::function<void()> fn)
{
    return [context, fn = std::move(fn)] {
        if (fn)
            CallOnThreadOf(context, fn);
    };
}

// Runs work off the window's thread under a progress window (title, object name): the stage, the bytes (or
// rows) of it done of all, a bar over the whole work, and Cancel, which asks the job to stop; the window
// stays until the work has ended. Rethrows the work's exception (xCancelled after Cancel).
void RunWithProgressWindow(QWidget *owner, const QString &title, const QString &name,
                           const QString &first_text, const std::function<void(xJobControl &)> &work)
{
    QProgressDialog progress(first_text, u"Cancel"_s, 0, 1000, owner);
    progress.setObjectName(name);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(420);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    std::atomic<xJobControl *> running{nullptr};
    std::atomic<bool> cancel_asked{false}; // also before the work has its job
    // Cancel asks the work to stop and the bar stays until it has (the dialog's own hiding is taken off:
    // Qt connects it by name); closing the window does the same.
    QObject::disconnect(&progress, SIGNAL(canceled()), &progress, SLOT(cancel()));
    const auto cancel = [&running, &cancel_asked, &progress] {
        cancel_asked = true;
        if (xJobControl *job = running.load())
            job->Cancel();
        progress.setLabelText(u"Stopping..."_s);
    };
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, cancel);
    const auto show = [&progress](const xJobProgress &p) {
        if (progress.labelText() == "Stopping..."_L1)
            return;
        const QString figures = ProgressFigures(p);
        progress.setLabelText(p.stage + u"..."_s + (figures.isEmpty() ? QString() : u"\n"_s + figures));
        progress.setValue(p.permille);
    };
    auto job_work = [&](xBackgroundTask &task) {
        xJobControl job([&task, show](const xJobProgress &p) { task.Post([show, p] { show(p); }); });
        running = &job;
        if (cancel_asked)
            job.Cancel();
        try {
            work(job);
        } catch (...) {
            running = nullptr;
            throw;
        }
        running = nullptr;
    };
    progress.show();
    RunWithDialog(&progress, job_work, cancel);
}

} // namespace

QString RunCreateBackup(const xBackupHost &host)
{
    Tbup_create *dialog = host.bup_create;
    if (!dialog || !host.reg_vals)
        return {};
    dialog->SetSettings(host.reg_vals);
    if (MsgBox::Exec(dialog) != QDialog::Accepted)
        return {};
    const QString folder = dialog->Location();
    const xDbSettings source = DbSettingsOf(*host.reg_vals);
    QString written;
    try {
        RunWithProgressWindow(host.window, u"Create Backup"_s, u"bup_progr"_s, u"Copying the database..."_s,
                              [&](xJobControl &job) { written = CreateBackup(source, folder, &job).path; });
    } catch (const xCancelled &) {
        MsgBox::Show(host.window, QMessageBox::Information, u"Folioquell"_s,
                     u"The backup was cancelled; nothing was written."_s);
        return {};
    } catch (const std::exception &e) {
        ShowError(host.window, e);
        return {};
    }
    return written;
}

bool RunRestoreBackup(const xBackupHost &host)
{
    Tbup_rest *dialog = host.bup_rest;
    if (!dialog || !host.reg_vals)
        return false;
    dialog->SetSettings(host.reg_vals);
    if (MsgBox::Exec(dialog) != QDialog::Accepted)
        return false;
    if (host.forget_password)
        host.forget_password();
    const QString cabinet = dialog->ChosenPath();
    if (cabinet.isEmpty())
        return false;
    if (MsgBox::Show(host.window, QMessageBox::Warning, LangString(1002), LangString(1032),
                     QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;

    const xDbSettings target = DbSettingsOf(*host.reg_vals);
    // The worker replaces the database; the host's connection is closed and opened on the host's thread.
    QObject *context = host.window ? static_cast<QObject *>(host.window) : QCoreApplication::instance();
    const xRestoreHooks hooks{OnThreadOf(context, host.close_database),
                              OnThreadOf(context, host.reopen_database)};
    xConversionReport converted;
    try {
        RunWithProgressWindow(
            host.window, u"Restore Database from Backup"_s, u"bup_progr"_s, u"Reading the backup..."_s,
            [&](xJobControl &job) { RestoreBackup(cabinet, target, hooks, &job, &converted); });
    } catch (const xCancelled &) {
        MsgBox::Show(host.window, QMessageBox::Information, u"Folioquell"_s,
                     u"The restore was cancelled; the database was left as it was."_s);
        return false;
    } catch (const std::exception &e) {
        ShowError(host.window, e);
        return false;
    }
    if (!converted.tables.isEmpty())
        MsgBox::Show(host.window, QMessageBox::Information, u"Folioquell"_s,
                     u"The backup of the Windows program was converted.\n\n"_s + converted.Summary());
    return true;
}

bool RunConvertWindowsDatabase(const xBackupHost &host, const QString &dbase_dir, const xDbSettings &target,
                               xConversionReport *report)
{
    QObject *context = host.window ? static_cast<QObject *>(host.window) : QCoreApplication::instance();
    const xRestoreHooks hooks{OnThreadOf(context, host.close_database),
                              OnThreadOf(context, host.reopen_database)};
    xConversionReport done;
    try {
        RunWithProgressWindow(host.window, u"Folioquell"_s, u"convert_progress"_s,
                              u"Converting the database of the Windows program..."_s, [&](xJobControl &job) {
                                  done = MigrateWindowsDatabase(dbase_dir, target, hooks, &job);
                              });
    } catch (const xCancelled &) {
        MsgBox::Show(host.window, QMessageBox::Information, u"Folioquell"_s,
                     u"The conversion was stopped; nothing was changed."_s);
        return false;
    } catch (const std::exception &e) {
        ShowError(host.window, e);
        return false;
    }
    MsgBox::Show(host.window, QMessageBox::Information, u"Folioquell"_s,
                 u"The database of the Windows program in \"%1\" was converted.\n\n%2"_s.arg(
                     QDir::toNativeSeparators(dbase_dir), done.Summary()));
    if (report)
        *report = done;
    return true;
}
