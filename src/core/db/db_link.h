// A shared handle on one database connection: the engine behind it, statement helpers that turn
// engine failures into xError, and nested transactions (savepoints) that several record sets can share.
#pragma once

#include "core/db/kinds.h"
#include "core/shell/errors.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>

class QSqlError;

// The row or table wanted is locked by another connection; callers may wait and retry.
class xLockError : public xError
{
public:
    using xError::xError;
};

// The server connection broke (the server restarted or dropped it). The action that met it failed and is
// reported; the link has already tried to connect again, once, so the next action can work.
class xConnectionLostError : public xError
{
public:
    using xError::xError;
};

class xDbLink
{
public:
    enum class Engine
    {
        SQLite,
        PostgreSQL,
        MySQL,
        Other
    };

    // The local database in dir, shared by every caller of this thread that names the same directory
    // (as all tables of one local database share one session). The file must exist or is created.
    static std::shared_ptr<xDbLink> Local(const QString &dir);
    // A connection of its own to the local database in dir (another "user" of the same file).
    static std::shared_ptr<xDbLink> LocalPrivate(const QString &dir);
    // A connection of its own to the data source named by a connection string.
    static std::shared_ptr<xDbLink> Server(const QString &conn_str);
    // A connection of its own to a database as the settings name it: the local folder (LocalPrivate)
    // or a connection string (Server). For work on another thread.
    static std::shared_ptr<xDbLink> Private(DataSourceType type, const QString &location)
    {
        return type == DataSourceType::Local ? LocalPrivate(location) : Server(location);
    }

    ~xDbLink();
    xDbLink(const xDbLink &) = delete;
    xDbLink &operator=(const xDbLink &) = delete;

    QSqlDatabase Db() const;
    Engine engine() const { return engine_; }
    bool IsLocal() const { return local_; }
    DataSourceType SourceType() const { return local_ ? DataSourceType::Local : DataSourceType::Server; }
    // A local database the user may only read, opened read-only: every transaction is refused with a
    // message saying so.
    bool IsReadOnly() const { return read_only_; }
    // Directory of a local database, or the connection string of a server.
    QString Location() const { return location_; }

    // Runs a statement with positional parameters; throws xError (xLockError for lock conflicts,
    // xConnectionLostError for a lost server connection, which is made again at once) carrying the
    // engine's message. The returned query is positioned before its first row.
    QSqlQuery Exec(const QString &sql, const QVariantList &params = {}, bool forward_only = true);
    // Runs a statement with named parameters (":name"); without parameters the text is run as it is,
    // so a colon inside it is plain text.
    QSqlQuery ExecNamed(const QString &sql, const QVariantHash &params);

    // Nested transactions. Begin returns the level it opened (1 = the outermost transaction, deeper
    // levels are savepoints). lock_wait_ms is how long the start may wait for another connection's
    // write lock (SQLite) or row locks (servers); 0 fails at once with xLockError.
    int Begin(int lock_wait_ms = 0);
    // Ends the given level and every level inside it; a level that has already ended is ignored.
    void Commit(int level);
    void Rollback(int level);
    int Depth() const { return depth_; }
    // Grows whenever a statement run here may have changed the schema (CREATE, ALTER, DROP), so a table
    // description taken earlier is known to be stale.
    int SchemaGeneration() const { return schema_generation_; }

    // Quoted column or table name for the engine.
    QString Quote(const QString &identifier) const;

    // The error of a failed statement as the program's exception.
    [[noreturn]] void Throw(const QSqlError &error) const;

private:
    xDbLink(QSqlDatabase db, QString location, bool local);
    void SetBusyTimeout(int ms);
    [[noreturn]] void Fail(QSqlQuery &failed);
    // Throw for a failure outside a statement (begin, commit, rollback), after the check for a lost link.
    [[noreturn]] void FailOn(const QSqlError &error);
    bool ConnectionLost(const QSqlError &error) const;
    // Before a statement: a server connection found closed is made again (and the loss reported).
    void RequireOpen();
    // Closes the broken connection, opens it again with the same settings and reports the loss.
    [[noreturn]] void Reconnect(const QSqlError &cause);

    QString name_;
    QString location_;
    Engine engine_ = Engine::Other;
    bool local_ = false;
    bool read_only_ = false;
    int depth_ = 0;
    int schema_generation_ = 0;
};

// A transaction that rolls back unless committed, for work that must happen entirely or not at all.
class xDbTransaction
{
public:
    explicit xDbTransaction(xDbLink &link, int lock_wait_ms = 0)
        : link_(link), level_(link.Begin(lock_wait_ms))
    {
    }
    ~xDbTransaction()
    {
        if (level_ > 0) {
            try {
                link_.Rollback(level_);
            } catch (const xError &) {
                // Nothing more can be done while unwinding; the engine ends the transaction itself
                // when the connection closes.
            }
        }
    }
    void Commit()
    {
        link_.Commit(level_);
        level_ = 0;
    }
    xDbTransaction(const xDbTransaction &) = delete;
    xDbTransaction &operator=(const xDbTransaction &) = delete;

private:
    xDbLink &link_;
    int level_;
};
