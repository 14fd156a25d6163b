// SQLite database files handled directly through SQLite's own interface, independent of any Qt connection
// and of the thread: the consistent snapshot of an open database and the checks of a restored one.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

class xSqliteFile
{
public:
    enum class Mode
    {
        Read,   // an existing file, read only (written only where SQLite must, e.g. its shared memory)
        Create, // a new file
    };
    // Opens the file; throws xError naming the file and SQLite's message.
    xSqliteFile(const QString &path, Mode mode);
    ~xSqliteFile();
    xSqliteFile(const xSqliteFile &) = delete;
    xSqliteFile &operator=(const xSqliteFile &) = delete;

    sqlite3 *handle() const { return db_; }
    const QString &path() const { return path_; }

    // Runs statements (no result wanted); throws xError with SQLite's message.
    void Exec(const QString &sql);
    // The first column of every row of a query; throws xError.
    QStringList Column(const QString &sql);
    // The first column of the first row as a number (0 without a row).
    qint64 Number(const QString &sql);

    // "what "path": SQLite's message", or SQLite's message alone, as xError.
    [[noreturn]] void Fail(const QString &what) const;
    [[noreturn]] void FailPlain() const;

private:
    sqlite3 *db_ = nullptr;
    QString path_;
};

// Copies the database file db_file into a new file at snapshot_file page by page with SQLite's online
// backup, inside one read transaction: the copy is the database as it was when the copy began, whatever
// other connections write meanwhile, and nobody has to close it. progress gets the bytes (done, total);
// cancelled is asked before each step, and a cancelled copy ends early without an error (the snapshot
// is then incomplete). Throws xError.
void SnapshotDatabase(const QString &db_file, const QString &snapshot_file,
                      const std::function<void(qint64 done, qint64 total)> &progress = {},
                      const std::function<bool()> &cancelled = {});

// What keeps a database file from replacing a database, empty when nothing does: it must open as an SQLite
// database, pass "PRAGMA integrity_check" (when integrity is set) and have the seven tables with their
// columns.
QString DatabaseFileProblem(const QString &path, bool integrity = true);
// The same as an xError ("The database in the backup is not usable: ...").
void CheckDatabaseFile(const QString &path, bool integrity = true);

// The numbers of document entries (doc_refs) and folders of a database file.
struct xDatabaseCounts
{
    qint64 documents = 0;
    qint64 folders = 0;
};
xDatabaseCounts CountDocuments(const QString &path);

// Opens the database file and reads its document entries (their number), so that a file that cannot
// serve as the database throws xError before it is used.
void ReadDocumentEntries(const QString &path);

// Moves the write-ahead log of the database file into it and truncates the log (the last connection to
// close does the same). Throws xError, for a damaged database for one.
void CheckpointDatabaseFile(const QString &path);
