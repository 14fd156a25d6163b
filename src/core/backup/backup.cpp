// Backup and restore of a document database through a cabinet holding an SQLite snapshot and a manifest.
#include "core/backup/backup.h"

#include "core/backup/backup_job.h"
#include "core/backup/backup_names.h"
#include "core/backup/cabinet.h"
#include "core/backup/cabinet_writer.h"
#include "core/backup/sha256.h"
#include "core/db/connection.h"
#include "core/db/db_link.h"
#include "core/db/icon_work_table.h"
#include "core/db/sqlite_file.h"
#include "core/db/table_copy.h"
#include "core/db/table_rows.h"
#include "core/db/text_table.h"
#include "core/shell/background.h"
#include "core/shell/errors.h"
#include "core/shell/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long the restore into a server waits for rows another connection holds locked.
constexpr int kServerLockWaitMs = 10000;
// A manifest larger than this is not one of ours.
constexpr qint64 kManifestLimit = 1 << 20;

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes a rename in the folder survive a power cut.
void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames over an existing file in one step (QFile::rename refuses to replace).
bool ReplaceFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QByteArray FileDigest(const QString &path, xJobControl *job)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw xError(u"Cannot read \"%1\": %2"_s.arg(Shown(path), file.errorString()));
    xSha256 hash;
    const qint64 total = file.size();
    qint64 done = 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            throw xError(u"Cannot read \"%1\": %2"_s.arg(Shown(path), file.errorString()));
        if (n == 0)
            break;
        hash.Add(QByteArrayView(buffer.constData(), n));
        done += n;
        if (job) {
            job->Check();
            job->Progress(done, total);
        }
    }
    return hash.Result();
}

// ---- servers -------------------------------------------------------------------------------------------

// Progress in rows reported through the job, which may cancel the work.
std::function<void(qint64, qint64)> JobProgress(xJobControl *job)
{
    return [job](qint64 done, qint64 total) {
        if (job) {
            job->Check();
            job->Progress(done, total);
        }
    };
}

// Fills a new local database file in folder ("pvx.sqlite") with the seven tables of the server.
void SnapshotServer(const QString &conn_str, const QString &folder, xJobControl *job)
{
    auto from = xDbLink::Server(conn_str);
    auto to = xDbLink::LocalPrivate(folder);
    CreateMissingTables(*to, kProviderLocal);
    // The texts and the icons still to draw come along, so a restore does not do them again.
    EnsureTextTables(*to);
    EnsureIconWorkTable(*to);
    // Every statement of the copy sees the server's data of one moment, whatever other users write meanwhile.
    BeginConsistentRead(*from);
    xDbTransaction tx(*to);
    CopyDocumentTables(*from, *to, JobProgress(job));
    tx.Commit();
    EndConsistentRead(*from);
}

// Replaces the rows of the server's seven tables by what fill writes into them, in one transaction; then
// the caller's connections are made again to show the new content.
void ReplaceServerTables(const QString &conn_str, const xRestoreHooks &hooks, xJobControl *job,
                         const std::function<void(xDbLink &to)> &fill)
{
    {
        auto to = xDbLink::Server(conn_str);
        // Tables the database lacks are made first (a new, empty database); making them changes no data.
        CreateMissingTables(*to, RecognizeProvider(DataSourceType::Server, conn_str));
        try {
            EnsureTextTables(*to);
        } catch (const xError &) {
            // Without them the texts are extracted again when a search needs them.
        }
        try {
            EnsureIconWorkTable(*to);
        } catch (const xError &) {
            // Without it the icons of converted documents stay those they came with.
        }
        xDbTransaction tx(*to, kServerLockWaitMs);
        EmptyDocumentTables(*to);
        fill(*to);
        CheckJob(job);
        tx.Commit();
    }
    if (hooks.close_database)
        hooks.close_database();
    if (hooks.reopen_database)
        hooks.reopen_database();
}

void RestoreIntoServer(const QString &work_folder, const QString &conn_str, const xRestoreHooks &hooks,
                       xJobControl *job)
{
    auto from = xDbLink::LocalPrivate(work_folder);
    ReplaceServerTables(conn_str, hooks, job,
                        [&](xDbLink &to) { CopyDocumentTables(*from, to, JobProgress(job)); });
}

// ---- the local database file -----------------------------------------------------------------------------

// The file names of the local database and of the previous one kept while the restored one is opened.
struct LocalFiles
{
    explicit LocalFiles(const QString &dir)
        : live(QDir(dir).filePath(QString::fromLatin1(kLocalDatabaseFile))), bak(live + u".bak"_s)
    {
    }
    QString live;
    QString bak;
    QString Wal(const QString &db) const { return db + u"-wal"_s; }
    QString Shm(const QString &db) const { return db + u"-shm"_s; }
};

void ReopenQuietly(const xRestoreHooks &hooks)
{
    if (!hooks.reopen_database)
        return;
    try {
        hooks.reopen_database();
    } catch (const xError &) {
        // The restore's own error is the one reported; the window shows the database as it can.
    }
}

// With every connection of this program closed, a write-ahead log left beside the database means another
// program still has it open: replacing the file now would take the database from under it.
void CheckNobodyElseUses(const LocalFiles &f)
{
    if (!QFileInfo::exists(f.Wal(f.live)))
        return;
    try {
        // The last connection to close moves the log into the database and removes it.
        CheckpointDatabaseFile(f.live);
    } catch (const xError &) {
        // A damaged database cannot be checkpointed; its log goes aside with it below.
        return;
    }
    if (QFileInfo::exists(f.Wal(f.live)))
        throw xError(
            u"The database \"%1\" is in use by another program; close it there and restore again."_s.arg(
                Shown(f.live)));
}

void ReplaceLocalDatabase(const QString &restored, const QString &dir, const xRestoreHooks &hooks)
{
    const LocalFiles f(dir);
    if (hooks.close_database)
        hooks.close_database();
    try {
        CheckNobodyElseUses(f);
    } catch (const xError &) {
        ReopenQuietly(hooks);
        throw;
    }

    for (const QString &stale : {f.bak, f.Wal(f.bak), f.Shm(f.bak)})
        QFile::remove(stale);
    const bool had_previous = QFileInfo::exists(f.live);
    auto fail = [&](const QString &what, int error) {
        ReopenQuietly(hooks);
        return xError(u"%1: %2. The current database was left as it was."_s.arg(what, ErrnoText(error)));
    };
    if (had_previous) {
        // A second name for the previous file: the rename below replaces the database in one step and
        // "pvx.sqlite.bak" still holds the previous one.
        // Where the file system has no second names (FAT, some network shares) the previous file is renamed
        // instead, leaving a moment without a database file.
        if (::link(QFile::encodeName(f.live).constData(), QFile::encodeName(f.bak).constData()) != 0 &&
            !ReplaceFile(f.live, f.bak)) {
            const int error = errno;
            throw fail(u"Cannot keep the current database as \"%1\""_s.arg(Shown(f.bak)), error);
        }
    }
    // Undoes the keeping: the second name goes, or the renamed file comes back.
    auto unkeep = [&] {
        if (QFileInfo::exists(f.live))
            QFile::remove(f.bak);
        else
            ReplaceFile(f.bak, f.live);
    };
    // A log or index left beside the database belongs to the previous file, never to the restored one.
    if (QFileInfo::exists(f.Wal(f.live)) && !ReplaceFile(f.Wal(f.live), f.Wal(f.bak))) {
        const int error = errno;
        unkeep();
        throw fail(u"Cannot set aside \"%1\""_s.arg(Shown(f.Wal(f.live))), error);
    }
    QFile::remove(f.Shm(f.live));
    if (had_previous)
        QFile::setPermissions(restored, QFile::permissions(f.bak)); // who may use the database stays the same
    if (!ReplaceFile(restored, f.live)) {
        const int error = errno;
        ReplaceFile(f.Wal(f.bak), f.Wal(f.live));
        unkeep();
        throw fail(u"Cannot replace the database \"%1\""_s.arg(Shown(f.live)), error);
    }
    SyncFolder(dir);

    try {
        ReadDocumentEntries(f.live);
        if (hooks.reopen_database)
            hooks.reopen_database();
    } catch (const xError &e) {
        if (hooks.close_database)
            hooks.close_database();
        QFile::remove(f.Wal(f.live));
        QFile::remove(f.Shm(f.live));
        if (had_previous) {
            ReplaceFile(f.bak, f.live);
            ReplaceFile(f.Wal(f.bak), f.Wal(f.live));
        } else {
            QFile::remove(f.live);
        }
        SyncFolder(dir);
        ReopenQuietly(hooks);
        throw xError(
            u"The restored database could not be opened (%1); the previous database was put back."_s.arg(
                e.message()));
    }
    for (const QString &done : {f.bak, f.Wal(f.bak), f.Shm(f.bak)})
        QFile::remove(done);
}

// A cabinet without our manifest: say what it is instead of "missing member".
QString ForeignCabinetText(const QString &cabinet, const xCabinetReader &reader)
{
    QStringList tables;
    for (const xCabinetReader::Member &m : reader.Members())
        if (m.name.endsWith(u".dbf"_s, Qt::CaseInsensitive))
            tables.append(m.name);
    if (!tables.isEmpty())
        return u"The backup \"%1\" holds dBASE tables (%2) but no database of the Windows program (it has no "
               u"counters.dbf); it cannot be restored here."_s.arg(Shown(cabinet), tables.join(u", "_s));
    return u"The file \"%1\" is not a backup of this program: it has no member %2."_s.arg(Shown(cabinet),
                                                                                          kManifestMember);
}

// ---- the database of the Windows program -------------------------------------------------------------

// A working folder for replacing the target's database: beside a local database, so that the checked file
// replaces it by a rename on the same file system, without a second copy; else in the temporary folder.
std::unique_ptr<QTemporaryDir> WorkFolderFor(const xDbSettings &target)
{
    const bool local = target.db_type == DataSourceType::Local;
    if (local && target.db_path.isEmpty())
        throw xError(u"No folder is given for the local database."_s);
    const QString parent = local ? target.db_path : QDir::tempPath();
    if (!QDir().mkpath(parent))
        throw xError(u"Cannot create the folder \"%1\"."_s.arg(Shown(parent)));
    auto work = std::make_unique<QTemporaryDir>(QDir(parent).filePath(u".pvx_restore-XXXXXX"_s));
    if (!work->isValid())
        throw xError(
            u"Cannot make a working folder in \"%1\": %2. The current database was left as it was."_s.arg(
                Shown(parent), work->errorString()));
    return work;
}

// A cabinet of the Windows program: no manifest of ours, and the table that every database of it has.
bool IsWindowsCabinet(const xCabinetReader &reader)
{
    return !reader.Find(kManifestMember) && reader.Find(u"counters.dbf"_s);
}

// The texts of the converted documents are extracted, their pictures recognised and their icons drawn,
// as after an import: by the workers of a program that has the database open, else when it opens it.
void QueueConvertedWork(const xDbSettings &target, const xConversionReport &report)
{
    try {
        auto link = xDbLink::Private(
            target.db_type, target.db_type == DataSourceType::Local ? target.db_path : target.ado_conn_str);
        QueueConversionWork(*link, report);
    } catch (const xError &) {
        // The database was replaced; the next search extracts what is missing, the list draws the icons.
    }
}

xConversionReport ConvertAndReplace(const QString &dbase_dir, const QString &work, const xDbSettings &target,
                                    const xRestoreHooks &hooks, xJobControl *job, int from)
{
    if (job)
        job->Stage(u"Converting the tables of the Windows program"_s, from, 95, false);
    xConversionReport report;
    if (target.db_type == DataSourceType::Local) {
        {
            auto link = xDbLink::LocalPrivate(work);
            CreateMissingTables(*link, kProviderLocal);
            EnsureIconWorkTable(*link);
            xDbTransaction tx(*link);
            report = ConvertWindowsTables(dbase_dir, *link, JobProgress(job));
            CheckJob(job);
            tx.Commit();
        }
        const QString restored = QDir(work).filePath(QString::fromLatin1(kLocalDatabaseFile));
        if (job)
            job->Stage(u"Checking the converted database"_s, 95, 100);
        CheckDatabaseFile(restored);
        ReplaceLocalDatabase(restored, target.db_path, hooks);
    } else {
        ReplaceServerTables(target.ado_conn_str, hooks, job, [&](xDbLink &to) {
            report = ConvertWindowsTables(dbase_dir, to, JobProgress(job));
        });
    }
    QueueConvertedWork(target, report);
    if (job)
        job->Progress(1, 1);
    return report;
}

xBackupManifest RestoreWindowsCabinet(const QString &cabinet, const xDbSettings &target,
                                      const xRestoreHooks &hooks, xJobControl *job,
                                      xConversionReport *converted)
{
    const std::unique_ptr<QTemporaryDir> work = WorkFolderFor(target);
    const QString tables = QDir(work->path()).filePath(u"tables"_s);
    if (!QDir().mkpath(tables))
        throw xError(u"Cannot create the folder \"%1\"."_s.arg(Shown(tables)));
    if (job)
        job->Stage(u"Reading the backup"_s, 0, 30);
    {
        xCabinetReader reader(cabinet);
        // The tables and their memo files; the indexes (.mdx) are not needed.
        for (const xCabinetReader::Member &m : reader.Members())
            if (IsWindowsTableFile(m.name))
                reader.Extract(m, tables, nullptr, job);
    }
    const xConversionReport report = ConvertAndReplace(tables, work->path(), target, hooks, job, 30);
    if (converted)
        *converted = report;
    xBackupManifest manifest;
    manifest.source = u"the Windows program"_s;
    manifest.documents = report.documents.size();
    for (const xConversionReport::Table &t : report.tables)
        if (t.name == "folders"_L1)
            manifest.folders = t.copied;
    return manifest;
}

// Reads a backup through and checks it: its description, the members of its database with their sizes, the
// checksum of every data block and the database's digest. With a target the database is written there,
// joined from its parts. *manifest_bytes (when given) receives the description as stored. Throws xError
// (xCancelled) naming the cause.
xBackupManifest ReadBackup(const QString &cabinet, const xCabinetReader::NextCabinet &next,
                           const QString &work, const QString &target, xJobControl *job,
                           QByteArray *manifest_bytes = nullptr)
{
    xCabinetReader reader(cabinet, next);
    const xCabinetReader::Member *manifest_member = reader.Find(kManifestMember);
    if (!manifest_member)
        throw xError(ForeignCabinetText(cabinet, reader));
    if (manifest_member->size > kManifestLimit)
        throw xError(u"The backup \"%1\" is damaged: its description is too large."_s.arg(Shown(cabinet)));
    const QString manifest_file = QDir(work).filePath(u"read-"_s + kManifestMember);
    reader.ExtractJoined({manifest_member}, manifest_file);
    QFile in(manifest_file);
    if (!in.open(QIODevice::ReadOnly))
        throw xError(u"Cannot read \"%1\": %2"_s.arg(Shown(manifest_file), in.errorString()));
    const QByteArray json = in.readAll();
    in.close();
    QFile::remove(manifest_file);
    if (manifest_bytes)
        *manifest_bytes = json;
    xBackupManifest manifest;
    try {
        manifest = xBackupManifest::FromJson(json);
    } catch (const xError &e) {
        throw xError(u"The backup \"%1\" cannot be restored: %2."_s.arg(Shown(cabinet), e.message()));
    }

    QList<const xCabinetReader::Member *> parts;
    qint64 size = 0;
    for (const QString &name : manifest.DatabaseMembers()) {
        const QString member_name = CabinetMemberFileName(name);
        const xCabinetReader::Member *member = member_name.isEmpty() ? nullptr : reader.Find(member_name);
        if (!member)
            throw xError(
                u"The backup \"%1\" is damaged: it has no database member (%2)."_s.arg(Shown(cabinet), name));
        parts.append(member);
        size += member->size;
    }
    if (size != manifest.database_size)
        throw xError(u"The backup \"%1\" is damaged: its database member has %2 bytes instead of %3."_s
                         .arg(Shown(cabinet))
                         .arg(size)
                         .arg(manifest.database_size));
    QByteArray digest;
    reader.ExtractJoined(parts, target, &digest, job);
    if (digest != manifest.sha256) {
        if (!target.isEmpty())
            QFile::remove(target);
        throw xError(u"The backup \"%1\" is damaged: its database does not match the digest recorded when it "
                     u"was made."_s.arg(Shown(cabinet)));
    }
    return manifest;
}

// The members of a backup: its description, then the database whole or, past what one cabinet folder
// holds, in parts of part_size bytes.
QList<xCabMember> BackupMembers(const QString &manifest_file, const QString &snapshot, qint64 size,
                                const QStringList &parts, qint64 part_size)
{
    QList<xCabMember> members{{kManifestMember, manifest_file}};
    if (parts.isEmpty()) {
        members.append({kDatabaseMember, snapshot});
        return members;
    }
    for (qsizetype i = 0; i < parts.size(); ++i)
        members.append({parts[i], snapshot, i * part_size, std::min(part_size, size - i * part_size)});
    return members;
}

QStringList PartNames(qint64 size, qint64 part_size)
{
    QStringList names;
    if (size <= part_size)
        return names;
    for (qint64 i = 0; i * part_size < size; ++i)
        names.append(kDatabaseMember + u'.' + QString::number(i + 1).rightJustified(3, u'0'));
    return names;
}

} // namespace

xConversionReport MigrateWindowsDatabase(const QString &dbase_dir, const xDbSettings &target,
                                         const xRestoreHooks &hooks, xJobControl *job)
{
    if (!HoldsWindowsDatabase(dbase_dir))
        throw xError(u"The folder \"%1\" holds no database of the Windows program (no counters.dbf)."_s.arg(
            Shown(dbase_dir)));
    const std::unique_ptr<QTemporaryDir> work = WorkFolderFor(target);
    return ConvertAndReplace(dbase_dir, work->path(), target, hooks, job, 0);
}

xBackupResult CreateBackup(const xDbSettings &source, const QString &folder, xJobControl *job,
                           const QDateTime &when, const xCabLimits &limits)
{
    if (folder.trimmed().isEmpty())
        throw xError(u"No backup location is given."_s);
    const QDateTime moment = when.isValid() ? when : QDateTime::currentDateTime();
    if (!QDir().mkpath(folder))
        throw xError(u"Cannot create the backup folder \"%1\"."_s.arg(Shown(folder)));

    QTemporaryDir work(QDir(QDir::tempPath()).filePath(u"folioquell-backup-XXXXXX"_s));
    if (!work.isValid())
        throw xError(u"Cannot make a working folder: %1"_s.arg(work.errorString()));
    const QString snapshot = work.filePath(kDatabaseMember);

    xBackupManifest manifest;
    manifest.program_version = QStringLiteral(FOLIOQUELL_VERSION);
    manifest.created = moment;
    if (job)
        job->Stage(u"Copying the database"_s, 0, 25, source.db_type == DataSourceType::Local);
    if (source.db_type == DataSourceType::Local) {
        const QString db_file = QDir(source.db_path).filePath(QString::fromLatin1(kLocalDatabaseFile));
        if (!QFileInfo::exists(db_file))
            throw xError(u"There is no document database in the folder \"%1\"."_s.arg(Shown(source.db_path)));
        // A cancelled copy ends early; the check below reports it.
        SnapshotDatabase(
            db_file, snapshot,
            [job](qint64 done, qint64 total) {
                if (job)
                    job->Progress(done, total);
            },
            [job] { return job && job->Cancelled(); });
        manifest.source = u"local database"_s;
    } else {
        SnapshotServer(source.ado_conn_str, work.path(), job);
        const QString label = ProviderLabel(RecognizeProvider(DataSourceType::Server, source.ado_conn_str));
        manifest.source = u"data source "_s + (label.isEmpty() ? u"(ODBC)"_s : label);
    }
    CheckJob(job);

    if (job)
        job->Stage(u"Checking the copy"_s, 25, 35);
    // The digest is made while the copy is checked (both read it from memory).
    std::exception_ptr digest_error;
    xBackgroundTask digest = StartInBackground([&](xBackgroundTask &) {
        try {
            manifest.sha256 = FileDigest(snapshot, job);
        } catch (...) {
            digest_error = std::current_exception();
        }
    });
    QString problem;
    xDatabaseCounts counts;
    try {
        // The check a restore makes, now: a backup that a restore would refuse is not reported made.
        problem = DatabaseFileProblem(snapshot);
        if (problem.isEmpty())
            counts = CountDocuments(snapshot);
    } catch (...) {
        digest.Wait();
        throw;
    }
    digest.Wait();
    if (!problem.isEmpty())
        throw xError(u"The database is damaged (%1); a backup of it could not be restored, so none was "
                     u"written."_s.arg(problem));
    if (digest_error)
        std::rethrow_exception(digest_error);
    manifest.database_checked = true;
    manifest.documents = counts.documents;
    manifest.folders = counts.folders;
    manifest.database_size = QFileInfo(snapshot).size();
    xCabWriteOptions options;
    options.limits = limits;
    const qint64 part_size = options.limits.PartSize();
    manifest.database_parts = PartNames(manifest.database_size, part_size);
    // A backup in one piece keeps the layout earlier versions read.
    manifest.format_version = manifest.database_parts.isEmpty() ? 1 : xBackupManifest::kFormatVersion;
    const QString manifest_file = work.filePath(kManifestMember);
    // Written through the checked writer: a full disk must not leave a manifest cut short in the cabinet.
    const QByteArray manifest_json = manifest.ToJson();
    WriteFileSafely(manifest_file, manifest_json);

    // Written under hidden names and checked; only a backup that reads back gets its names.
    if (job)
        job->Stage(u"Writing the backup"_s, 35, 65);
    const QString tag = QString::number(QRandomGenerator::global()->generate(), 36);
    const xCabSetFiles files{[&](int i) { return BackupFileName(moment, i); },
                             [&](int i) {
                                 return QDir(folder).filePath(u"."_s + BackupFileName(moment, i) + u"."_s +
                                                              tag + u".part"_s);
                             }};
    const int count = WriteCabinetSet(
        BackupMembers(manifest_file, snapshot, manifest.database_size, manifest.database_parts, part_size),
        files, job, options);
    auto remove_written = [&] {
        for (int i = 0; i < count; ++i)
            QFile::remove(files.path(i));
    };
    try {
        if (job)
            job->Stage(u"Checking the backup"_s, 65, 100);
        auto written = [&](const QString &name) {
            for (int i = 0; i < count; ++i)
                if (files.name(i) == name)
                    return files.path(i);
            return QString();
        };
        QByteArray read_manifest;
        try {
            ReadBackup(files.path(0), written, work.path(), QString(), job, &read_manifest);
            if (read_manifest != manifest_json)
                throw xError(u"its description differs from the one written"_s);
        } catch (const xCancelled &) {
            throw;
        } catch (const xError &e) {
            throw xError(
                u"The backup was written but does not read back, so it was deleted: %1"_s.arg(e.message()));
        }
        CheckJob(job);
    } catch (...) {
        remove_written();
        throw;
    }

    // The later cabinets first: the backup is listed (under its first cabinet) only once it is whole.
    for (int i = count - 1; i >= 0; --i) {
        const QString final_path = QDir(folder).filePath(files.name(i));
        if (!ReplaceFile(files.path(i), final_path)) {
            const int error = errno;
            for (int j = count - 1; j > i; --j)
                QFile::remove(QDir(folder).filePath(files.name(j)));
            remove_written();
            throw xError(u"Cannot name the backup \"%1\": %2"_s.arg(Shown(final_path), ErrnoText(error)));
        }
    }
    // Cabinets of a larger backup of the same name that this one replaced.
    for (int i = count; QFile::exists(QDir(folder).filePath(BackupFileName(moment, i))); ++i)
        QFile::remove(QDir(folder).filePath(BackupFileName(moment, i)));
    SyncFolder(folder);
    return {BackupFilePath(folder, moment), manifest};
}

xBackupManifest RestoreBackup(const QString &cabinet, const xDbSettings &target, const xRestoreHooks &hooks,
                              xJobControl *job, xConversionReport *converted)
{
    if (IsWindowsCabinet(xCabinetReader(cabinet)))
        return RestoreWindowsCabinet(cabinet, target, hooks, job, converted);
    const bool local = target.db_type == DataSourceType::Local;
    const std::unique_ptr<QTemporaryDir> work_folder = WorkFolderFor(target);
    const QTemporaryDir &work = *work_folder;

    if (job)
        job->Stage(u"Reading the backup"_s, 0, local ? 95 : 40);
    // The connections below open "pvx.sqlite" of the working folder.
    const QString restored = work.filePath(QString::fromLatin1(kLocalDatabaseFile));
    const xBackupManifest manifest = ReadBackup(cabinet, {}, work.path(), restored, job);

    if (job)
        job->Stage(u"Checking the database in the backup"_s, local ? 95 : 40, local ? 100 : 50);
    // The digest matched: the bytes are those that passed the integrity check when the backup was made.
    CheckDatabaseFile(restored, !manifest.database_checked);
    CheckJob(job);

    if (local) {
        ReplaceLocalDatabase(restored, target.db_path, hooks);
    } else {
        if (job)
            job->Stage(u"Copying the tables into the data source"_s, 50, 100, false);
        RestoreIntoServer(work.path(), target.ado_conn_str, hooks, job);
    }
    if (job)
        job->Progress(1, 1);
    return manifest;
}
