// The Database menu's "Create Backup..." and "Restore Backup..." for whichever window hosts them (the main
// window, the open-failure dialog): the dialogs, the question, and the work itself off the window's thread
// under a progress window while the host's window keeps painting.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class Tbup_create;
class Tbup_rest;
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

    // Called on the host's thread around the moment the database is replaced: close_database releases every
    // connection the host holds to it; reopen_database opens it again and rebuilds what shows it (throws
    // xError when it cannot be opened).
    std::function<void()> close_database;
    std::function<void()> reopen_database;
    // Forgets the folder password typed during this run.
    std::function<void()> forget_password;
};

// The work of the commands below runs off the window's thread under a progress window ("bup_progr"): what it
// does, the bytes of that done ("1.2 GB of 4.7 GB"), a bar, and Cancel, which stops it with nothing written
// and the database as it was; the window stays until the work has stopped.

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
