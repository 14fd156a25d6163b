// SQLite database files through SQLite's own interface: the online-backup snapshot and the checks of a
// database about to be restored.
#include "core/db/sqlite_file.h"

#include "core/db/table_copy.h"
#include "core/shell/errors.h"
#include "core/shell/units.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// How long a statement waits for another connection's lock (a checkpoint, a writer starting).
constexpr int kBusyMs = 5000;
// Pages copied per step of the online backup (4 MB at the usual page size).
constexpr int kPagesPerStep = 1024;

// Wraps one prepared statement and finalizes it on destruction. It keeps a reference to the
// xSqliteFile, so it must not outlive that file. A prepare failure throws from the constructor
// with SQLite's message.
class Statement
{
public:
    Statement(const xSqliteFile &file, const QString &sql) : file_(file)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(file.handle(), text.constData(), int(text.size()), &stmt_, nullptr) !=
            SQLITE_OK)
            file.FailPlain();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Returns true for each row and false once the statement is done. Any other result code throws
    // through FailPlain.
    bool Next()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            file_.FailPlain();
        return false;
    }
    QString Text(int col) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, col));
        // A SQL NULL column has no text pointer and becomes a null QString.
        return text ? QString::fromUtf8(text) : QString();
    }
    qint64 Number(int col) const { return sqlite3_column_int64(stmt_, col); }

private:
    const xSqliteFile &file_;
    sqlite3_stmt *stmt_ = nullptr;
};

} // namespace

xSqliteFile::xSqliteFile(const QString &path, Mode mode) : path_(path)
{
    // Read mode insists on an existing regular file first, so a wrong path gets a readable message
    // instead of one from SQLite. Only Create adds SQLITE_OPEN_CREATE.
    if (mode == Mode::Read && !QFileInfo(path).isFile())
        throw xError(u"The database file \"%1\" does not exist."_s.arg(QDir::toNativeSeparators(path)));
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle that carries the error message. A null handle
        // means SQLite could not allocate one.
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : u"out of memory"_s;
        sqlite3_close(db_);
        db_ = nullptr;
        throw xError(u"Cannot open the database \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), message));
    }
    // Every statement on this handle waits up to kBusyMs for another connection's lock before
    // failing with busy.
    sqlite3_busy_timeout(db_, kBusyMs);
}

xSqliteFile::~xSqliteFile()
{
    sqlite3_close_v2(db_);
}

void xSqliteFile::Fail(const QString &what) const
{
    throw xError(u"%1 \"%2\": %3"_s.arg(what, QDir::toNativeSeparators(path_),
                                        QString::fromUtf8(sqlite3_errmsg(db_))));
}

void xSqliteFile::FailPlain() const
{
    throw xError(QString::fromUtf8(sqlite3_errmsg(db_)));
}

void xSqliteFile::Exec(const QString &sql)
{
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        FailPlain();
}

QStringList xSqliteFile::Column(const QString &sql)
{
    QStringList values;
    Statement q(*this, sql);
    while (q.Next())
        values.append(q.Text(0));
    return values;
}

qint64 xSqliteFile::Number(const QString &sql)
{
    Statement q(*this, sql);
    return q.Next() ? q.Number(0) : 0;
}

void SnapshotDatabase(const QString &db_file, const QString &snapshot_file,
                      const std::function<void(qint64, qint64)> &progress,
                      const std::function<bool()> &cancelled)
{
    xSqliteFile source(db_file, xSqliteFile::Mode::Read);
    // One read transaction for the whole copy: its pages all come from one moment of the database, and
    // the online backup does not start over when another connection writes.
    qint64 page_size = 0;
    try {
        source.Exec(u"BEGIN"_s);
        // A deferred BEGIN takes no snapshot until the first read, and this count is that read.
        // page_size turns the page counts into bytes for progress.
        source.Number(u"select count(*) from sqlite_master"_s);
        page_size = source.Number(u"PRAGMA page_size"_s);
    } catch (const xError &e) {
        throw xError(
            u"Cannot read the database \"%1\": %2"_s.arg(QDir::toNativeSeparators(db_file), e.message()));
    }

    // Any earlier file at the target is removed, so the backup starts from an empty database.
    QFile::remove(snapshot_file);
    xSqliteFile target(snapshot_file, xSqliteFile::Mode::Create);
    // A scratch file: the finished backup is flushed to disk, this copy needs no journal of its own.
    target.Exec(u"PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"_s);
    sqlite3_backup *backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        target.Fail(u"Cannot copy the database into"_s);
    int rc = SQLITE_OK;
    for (;;) {
        if (cancelled && cancelled())
            break;
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        // Progress is in bytes. Example: page size 4096, 10000 pages, 3000 remaining reports
        // 28672000 of 40960000.
        if (progress)
            progress(page_size * (sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup)),
                     page_size * sqlite3_backup_pagecount(backup));
        if (rc == SQLITE_DONE)
            break;
        // A busy or locked step sleeps 50 ms and tries again; the loop leaves only on done, cancel
        // or another error.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (rc != SQLITE_OK)
            break;
    }
    // The backup is finished and the read transaction ended on every path. A cancelled copy then
    // returns quietly, leaving a partial target file.
    sqlite3_backup_finish(backup);
    source.Exec(u"COMMIT"_s);
    if (cancelled && cancelled())
        return;
    if (rc != SQLITE_DONE) {
        QString reason = QString::fromUtf8(sqlite3_errstr(rc));
        // A write that failed: how much room the disk has left tells whether it is full.
        if (rc == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR)
            reason += u" (%1 free there)"_s.arg(
                ReadableSize(QStorageInfo(QFileInfo(snapshot_file).path()).bytesAvailable()));
        throw xError(u"Cannot copy the database \"%1\" into \"%2\": %3"_s.arg(
            QDir::toNativeSeparators(db_file), QDir::toNativeSeparators(snapshot_file), reason));
    }
}

QString DatabaseFileProblem(const QString &path, bool integrity)
{
    try {
        xSqliteFile db(path, xSqliteFile::Mode::Read);
        if (integrity) {
            const QStringList problems = db.Column(u"PRAGMA integrity_check(20)"_s);
            if (problems != QStringList{u"ok"_s})
                return u"its integrity check failed: "_s + problems.join(u"; "_s);
        }
        const QHash<QString, QStringList> &expected = ExpectedColumns();
        for (const QString &table : DocumentTables()) {
            QStringList have = db.Column(u"select name from pragma_table_info('%1')"_s.arg(table));
            if (have.isEmpty())
                return u"the table %1 is missing"_s.arg(table);
            for (QString &c : have)
                c = c.toLower();
            for (const QString &column : expected.value(table))
                if (!have.contains(column))
                    return u"the column %1 of the table %2 is missing"_s.arg(column, table);
        }
    } catch (const xError &e) {
        return e.message();
    }
    return {};
}

void CheckDatabaseFile(const QString &path, bool integrity)
{
    const QString problem = DatabaseFileProblem(path, integrity);
    if (!problem.isEmpty())
        throw xError(u"The database in the backup is not usable: %1"_s.arg(problem));
}

xDatabaseCounts CountDocuments(const QString &path)
{
    xSqliteFile db(path, xSqliteFile::Mode::Read);
    return {db.Number(u"select count(*) from doc_refs"_s), db.Number(u"select count(*) from folders"_s)};
}

// The count is discarded: the point is that reading doc_refs throws xError when the file cannot
// serve it.
void ReadDocumentEntries(const QString &path)
{
    xSqliteFile db(path, xSqliteFile::Mode::Read);
    db.Number(u"select count(*) from doc_refs"_s);
}

void CheckpointDatabaseFile(const QString &path)
{
    xSqliteFile db(path, xSqliteFile::Mode::Read);
    // The TRUNCATE checkpoint copies the write-ahead log into the database file and empties the
    // log.
    db.Number(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
}
