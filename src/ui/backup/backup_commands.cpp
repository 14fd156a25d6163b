// The backup and restore commands: dialogs, question, busy window, and the work off the window's thread.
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

// A job's work as background work: what the job reports reaches progress on the window's thread.
auto JobWork(const std::function<void(const xJobProgress &)> &progress,
             const std::function<void(xJobControl &)> &work)
{
    return [progress, work](xBackgroundTask &task) {
        xJobControl job([&task, progress](const xJobProgress &p) {
            if (progress)
                task.Post([progress, p] { progress(p); });
        });
        work(job);
    };
}

} // namespace

void RunJobInBackground(Twait_f *wait_f, const std::function<void(const QString &)> &show_status,
                        const std::function<void(xJobControl &)> &work)
{
    auto clear = [&show_status] {
        if (show_status)
            show_status(QString());
    };
    try {
        RunWithProgress(
            wait_f,
            [&show_status](const xJobProgress &p) {
                if (show_status)
                    show_status(u"%1... %2%"_s.arg(p.stage).arg(p.permille / 10));
            },
            work);
    } catch (...) {
        clear();
        throw;
    }
    clear();
}

void RunWithProgress(Twait_f *wait_f, const std::function<void(const xJobProgress &)> &progress,
                     const std::function<void(xJobControl &)> &work)
{
    RunWithBusyWindow(wait_f, JobWork(progress, work));
}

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
        RunJobInBackground(host.wait_f, host.show_status,
                           [&](xJobControl &job) { written = CreateBackup(source, folder, &job).path; });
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
    QObject *context = host.window ? static_cast<QObject *>(host.window) : static_cast<QObject *>(dialog);
    const xRestoreHooks hooks{OnThreadOf(context, host.close_database),
                              OnThreadOf(context, host.reopen_database)};
    xConversionReport converted;
    try {
        RunJobInBackground(host.wait_f, host.show_status, [&](xJobControl &job) {
            RestoreBackup(cabinet, target, hooks, &job, &converted);
        });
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
    QProgressDialog progress(u"Converting the database of the Windows program..."_s, u"Cancel"_s, 0, 100,
                             host.window);
    progress.setObjectName(u"convert_progress"_s);
    progress.setWindowTitle(u"Folioquell"_s);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    std::atomic<xJobControl *> running{nullptr};

    QObject *context = host.window ? static_cast<QObject *>(host.window) : static_cast<QObject *>(&progress);
    const xRestoreHooks hooks{OnThreadOf(context, host.close_database),
                              OnThreadOf(context, host.reopen_database)};
    xConversionReport done;
    // Cancel asks the work to stop and the bar stays until it has (the dialog's own hiding is taken off:
    // Qt connects it by name); closing the window does the same.
    QObject::disconnect(&progress, SIGNAL(canceled()), &progress, SLOT(cancel()));
    const auto cancel = [&running] {
        if (xJobControl *job = running.load())
            job->Cancel();
    };
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, cancel);
    try {
        RunWithDialog(&progress,
                      JobWork(
                          [&progress](const xJobProgress &p) {
                              progress.setLabelText(p.stage + u"..."_s);
                              progress.setValue(p.permille / 10);
                          },
                          [&](xJobControl &job) {
                              running = &job;
                              done = MigrateWindowsDatabase(dbase_dir, target, hooks, &job);
                          }),
                      cancel);
    } catch (const xCancelled &) {
        running = nullptr;
        progress.hide();
        MsgBox::Show(host.window, QMessageBox::Information, u"Folioquell"_s,
                     u"The conversion was stopped; nothing was changed."_s);
        return false;
    } catch (const std::exception &e) {
        running = nullptr;
        progress.hide();
        ShowError(host.window, e);
        return false;
    }
    running = nullptr;
    progress.hide();
    MsgBox::Show(host.window, QMessageBox::Information, u"Folioquell"_s,
                 u"The database of the Windows program in \"%1\" was converted.\n\n%2"_s.arg(
                     QDir::toNativeSeparators(dbase_dir), done.Summary()));
    if (report)
        *report = done;
    return true;
}
