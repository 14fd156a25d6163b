// Backup and restore of a document database: a cabinet holding one consistent SQLite snapshot of the
// database (local or server) and a manifest, and the verified, atomic restore of such a cabinet into a
// local database or a server. Both may run on any thread; memory does not grow with the database's size.
#pragma once

#include "core/backup/backup_manifest.h"
#include "core/backup/cabinet_writer.h"
#include "core/db/doc_database.h"
#include "core/migrate/windows_db.h"

#include <QDateTime>
#include <QString>
#include <functional>

class xJobControl;

struct xBackupResult
{
    QString path; // the cabinet written
    xBackupManifest manifest;
};

// Writes "pvx_db<yyyyMMddHHmmss>.cab" of the moment `when` (now when invalid) into folder (created when
// missing), replacing a backup of the same name. The database stays open and usable meanwhile: a local
// database is copied with SQLite's online backup, a server's tables are copied inside one consistent read.
// A database larger than a cabinet folder holds goes into the cabinet in parts, and a backup larger than
// a cabinet file holds becomes a set: "pvx_db<yyyyMMddHHmmss>.cab", then "..._2.cab" and so on (limits:
// those of the cabinet format unless a test makes them small). The cabinets are written under hidden names
// in the folder, read back and checked, and get their names only then, so a failure or cancellation
// leaves no partial backup. Throws xError (xCancelled) naming the cause.
xBackupResult CreateBackup(const xDbSettings &source, const QString &folder, xJobControl *job = nullptr,
                           const QDateTime &when = {}, const xCabLimits &limits = {});

// What the caller does around the moment a database is replaced. Both are called on the thread that
// runs RestoreBackup; a window runs them on its own thread (see ui/backup/backup_commands.h).
struct xRestoreHooks
{
    std::function<void()> close_database;  // release every connection to the database being replaced
    std::function<void()> reopen_database; // open it again; throws xError when it cannot be opened
};

// Restores the backup into the database the settings name. Before anything is touched, the cabinet (with the
// rest of its set) is read into a private working folder, every block's checksum and the database's
// digest checked, and the database opened, integrity-checked and its tables checked. Then:
// - a local database: close_database, the checked file renamed over "pvx.sqlite" (the previous one kept as
//   "pvx.sqlite.bak"), the new one opened through reopen_database, "pvx.sqlite.bak" removed; when the new
//   database cannot be opened the previous one is put back and opened again;
// - a server: missing tables created in its own dialect, then the rows of the seven tables and of the derived
//   tables (extracted texts, icons still to draw) replaced in one transaction, then close_database and
//   reopen_database show the new content.
// A backup of a server carries its derived tables too, so after a restore into any engine nothing is
// extracted again.
// A cabinet of the Windows program (its dBASE tables, any compression) is restored by converting its
// tables (MigrateWindowsDatabase); *converted then receives what the conversion did.
// Any failure leaves the current database as it was and throws xError (xCancelled) naming the cause.
xBackupManifest RestoreBackup(const QString &cabinet, const xDbSettings &target,
                              const xRestoreHooks &hooks = {}, xJobControl *job = nullptr,
                              xConversionReport *converted = nullptr);

// Replaces the database the settings name by the database of the Windows program in dbase_dir (its dBASE
// tables, which are only read): a local database gets a new file, converted beside it and put in place as
// a restored one is; a server's seven tables are emptied and filled in one transaction. Afterwards the
// texts of the converted documents are extracted and their icons drawn as after an import. Any failure
// leaves the current database as it was and throws xError (xCancelled) naming the cause.
xConversionReport MigrateWindowsDatabase(const QString &dbase_dir, const xDbSettings &target,
                                         const xRestoreHooks &hooks = {}, xJobControl *job = nullptr);
