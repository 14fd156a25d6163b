// The Database menu's "Create Backup..." and "Restore Backup..." for whichever window hosts them (the main
// window, the open-failure dialog): the dialogs, the question, the busy window, and the work itself run
// off the window's thread while the host's window keeps painting.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class Tbup_create;
class Tbup_rest;
class Twait_f;
class xJobControl;
struct xJobProgress;
class xRegValues;
struct xConversionReport;
struct xDbSettings;

// What the commands need from their host.
struct xBackupHost
{
    QWidget *window = nullptr; // owner of the message boxes
    xRegValues *reg_vals =
        nullptr; // "backup_path" and the database settings "db_type", "db_path", "ado_conn_str"
    Tbup_create *bup_create = nullptr;
    Tbup_rest *bup_rest = nullptr;
    Twait_f *wait_f = nullptr; // the busy window shown while the work runs (may be absent)

    // Called on the host's thread around the moment the database is replaced: close_database releases every
    // connection the host holds to it; reopen_database opens it again and rebuilds what shows it (throws
    // xError when it cannot be opened).
    std::function<void()> close_database;
    std::function<void()> reopen_database;
    // Forgets the folder password typed during this run.
    std::function<void()> forget_password;
    // Progress text while the work runs ("Writing the backup... 40%"), an empty text when it ends.
    std::function<void(const QString &)> show_status;
};

// "Create Backup...": the dialog, then the backup into its location. Errors are shown with the standard error
// display. Returns the cabinet written, empty when cancelled or failed.
QString RunCreateBackup(const xBackupHost &host);

// "Restore Backup...": the dialog; on OK the folder password is forgotten and question 1032 is asked; on Yes
// the chosen backup replaces the database (see RestoreBackup in core/backup/backup.h). Errors are shown with
// the standard error display, the current database left as it was. Returns true when a backup was restored.
bool RunRestoreBackup(const xBackupHost &host);

// Converts the database of the Windows program in dbase_dir (its dBASE tables, only read) into the database
// target names (see MigrateWindowsDatabase), off the window's thread under a progress bar whose Cancel stops
// it with nothing changed, then tells what was copied and what was left out. The host's close_database and
// reopen_database are called around the replacement when it has them. Errors are shown with the standard
// error display, the target left as it was. Returns true when it was converted; *report gets what was done.
bool RunConvertWindowsDatabase(const xBackupHost &host, const QString &dbase_dir, const xDbSettings &target,
                               xConversionReport *report = nullptr);

// Runs work off the window's thread while the busy window is shown modally (the host's windows take no
// input and keep painting); progress reaches show_status on this thread, an empty text at the end. Returns
// when the work has ended and rethrows its exception here.
void RunJobInBackground(Twait_f *wait_f, const std::function<void(const QString &)> &show_status,
                        const std::function<void(xJobControl &)> &work);
// The same with the progress as the job reports it.
void RunWithProgress(Twait_f *wait_f, const std::function<void(const xJobProgress &)> &progress,
                     const std::function<void(xJobControl &)> &work);
