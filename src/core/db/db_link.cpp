// A shared handle on one database connection, with engine-aware error reporting and nested
// transactions.
#include "core/db/db_link.h"

#include "core/db/connection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Ordinary statements wait this long for another connection's write lock on a local database;
// record edits do not wait at all (the lock wait dialog does the waiting).
constexpr int kLocalBusyMs = 2000;

QAtomicInt g_link_serial;

QString NewConnectionName()
{
    return u"fq_link_%1"_s.arg(g_link_serial.fetchAndAddRelaxed(1) + 1);
}

// Shared local links, per thread and directory (a Qt connection belongs to the thread that made it).
QMutex g_shared_mutex;
QHash<QString, std::weak_ptr<xDbLink>> g_shared_links;

QString SharedKey(const QString &dir)
{
    QString canon = QFileInfo(dir).absoluteFilePath();
    QFileInfo fi(canon);
    if (fi.exists())
        canon = fi.canonicalFilePath();
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16) + u'|' +
           QDir::cleanPath(canon);
}

bool IsLockError(xDbLink::Engine engine, const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    switch (engine) {
    case xDbLink::Engine::SQLite:
        return code == "5"_L1 || code == "6"_L1 || code.startsWith("5 "_L1) ||
               text.contains("database is locked"_L1) || text.contains("database table is locked"_L1);
    case xDbLink::Engine::PostgreSQL:
        return code == "55P03"_L1 || code == "40P01"_L1;
    case xDbLink::Engine::MySQL:
        return code == "1205"_L1 || code == "1213"_L1 || code == "3572"_L1;
    case xDbLink::Engine::Other:
        break;
    }
    return false;
}

} // namespace

xDbLink::xDbLink(QSqlDatabase db, QString location, bool local)
    : name_(db.connectionName()), location_(std::move(location)), local_(local)
{
    const QString driver = db.driverName();
    if (driver == "QSQLITE"_L1)
        engine_ = Engine::SQLite;
    else if (driver == "QPSQL"_L1)
        engine_ = Engine::PostgreSQL;
    else if (driver == "QMYSQL"_L1 || driver == "QMARIADB"_L1)
        engine_ = Engine::MySQL;
    if (engine_ == Engine::SQLite) {
        SetBusyTimeout(kLocalBusyMs);
        QSqlQuery q(db);
        read_only_ = q.exec(u"PRAGMA query_only"_s) && q.next() && q.value(0).toInt() == 1;
    }
    if (engine_ == Engine::MySQL) {
        // Full UTF-8 both ways, whatever the server's default character set is.
        QSqlQuery q(db);
        q.exec(u"SET NAMES utf8mb4"_s);
    }
    if (engine_ == Engine::PostgreSQL) {
        // The server's notices ("relation ... already exists, skipping" for the indexes made when a
        // database is opened) would reach the terminal through libpq; warnings and errors still come.
        QSqlQuery q(db);
        q.exec(u"SET client_min_messages TO warning"_s);
    }
}

xDbLink::~xDbLink()
{
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) {
            if (depth_ > 0)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name_);
}

std::shared_ptr<xDbLink> xDbLink::Local(const QString &dir)
{
    const QString key = SharedKey(dir);
    QMutexLocker lock(&g_shared_mutex);
    if (auto existing = g_shared_links.value(key).lock())
        return existing;
    auto link = LocalPrivate(dir);
    g_shared_links.insert(key, link);
    return link;
}

std::shared_ptr<xDbLink> xDbLink::LocalPrivate(const QString &dir)
{
    QSqlDatabase db = OpenLocalDatabase(dir, NewConnectionName());
    return std::shared_ptr<xDbLink>(new xDbLink(db, dir, true));
}

std::shared_ptr<xDbLink> xDbLink::Server(const QString &conn_str)
{
    QSqlDatabase db = OpenServerConnection(conn_str, NewConnectionName());
    return std::shared_ptr<xDbLink>(new xDbLink(db, conn_str, false));
}

QSqlDatabase xDbLink::Db() const
{
    return QSqlDatabase::database(name_, false);
}

void xDbLink::Throw(const QSqlError &error) const
{
    QString message = error.databaseText().trimmed();
    if (message.isEmpty())
        message = error.text().trimmed();
    else if (!error.driverText().isEmpty())
        message += u" ("_s + error.driverText() + u')';
    if (message.isEmpty())
        message = u"Database error"_s;
    if (IsLockError(engine_, error))
        throw xLockError(message);
    throw xError(message);
}

bool xDbLink::ConnectionLost(const QSqlError &error) const
{
    if (local_)
        return false;
    QSqlDatabase db = Db();
    if (!db.isOpen())
        return true; // an earlier attempt to connect again failed
    const QString code = error.nativeErrorCode();
    switch (engine_) {
    case Engine::SQLite:
        return false;
    case Engine::PostgreSQL:
        // A statement the server answered carries its SQLSTATE: class 08 or an administrator's shutdown
        // means the session is gone; any other code means the server is there.
        if (!code.isEmpty())
            return code.startsWith("08"_L1) || code == "57P01"_L1 || code == "57P02"_L1 || code == "57P03"_L1;
        break;
    case Engine::MySQL:
        // Server gone away, lost during a query, lost while reading, killed, disconnected for idling.
        if (!code.isEmpty() && code != "0"_L1)
            return code == "2006"_L1 || code == "2013"_L1 || code == "2055"_L1 || code == "1927"_L1 ||
                   code == "4031"_L1;
        break;
    case Engine::Other:
        return code.startsWith("08"_L1);
    }
    // The client library failed without an answer from the server: ask the server whether it is there.
    QSqlQuery probe(db);
    if (probe.exec(u"select 1"_s))
        return false;
    // A PostgreSQL transaction that an earlier error spoiled refuses everything, over a working link.
    return !(engine_ == Engine::PostgreSQL && probe.lastError().nativeErrorCode() == "25P02"_L1);
}

void xDbLink::Reconnect(const QSqlError &cause)
{
    // Whatever transaction was open died with the session.
    depth_ = 0;
    QString reason = cause.databaseText().simplified();
    if (reason.isEmpty())
        reason = cause.text().simplified();
    if (reason.isEmpty())
        reason = u"no answer from the server"_s;
    QSqlDatabase db = Db();
    db.close();
    if (db.open())
        throw xConnectionLostError(
            u"The connection to the database server was lost (%1). It has been made again; repeat the last "
            u"action."_s.arg(reason));
    QString again = db.lastError().text().simplified();
    const QString password = db.password();
    if (password.size() >= 4)
        again.replace(password, u"********"_s);
    throw xConnectionLostError(
        u"The connection to the database server was lost (%1) and cannot be made again: %2"_s.arg(reason,
                                                                                                  again));
}

void xDbLink::FailOn(const QSqlError &error)
{
    if (ConnectionLost(error))
        Reconnect(error);
    Throw(error);
}

void xDbLink::Fail(QSqlQuery &q)
{
    const QSqlError error = q.lastError();
    if (ConnectionLost(error)) {
        q = QSqlQuery(); // the failed statement goes before its connection does
        Reconnect(error);
    }
    // PostgreSQL refuses every statement of a transaction after an error, even freeing the failed
    // statement; undo the failed level now, while the statement still exists.
    if (engine_ == Engine::PostgreSQL && depth_ > 0) {
        if (depth_ > 1) {
            QSqlQuery undo(Db());
            undo.exec(u"ROLLBACK TO SAVEPOINT fq_sp%1"_s.arg(depth_));
        } else {
            depth_ = 0;
            Db().rollback();
        }
    }
    Throw(error);
}

void xDbLink::RequireOpen()
{
    // The driver closes a server connection it found broken (during a look at a table's columns, say).
    if (!local_ && !Db().isOpen())
        Reconnect(QSqlError(u"the server closed the connection"_s, QString(), QSqlError::ConnectionError));
}

namespace {

bool ChangesSchema(const QString &sql)
{
    const QStringView head = QStringView(sql).trimmed().left(6);
    return head.startsWith(u"create", Qt::CaseInsensitive) ||
           head.startsWith(u"alter", Qt::CaseInsensitive) || head.startsWith(u"drop", Qt::CaseInsensitive);
}

} // namespace

QSqlQuery xDbLink::Exec(const QString &sql, const QVariantList &params, bool forward_only)
{
    RequireOpen();
    if (ChangesSchema(sql))
        ++schema_generation_;
    QSqlQuery q(Db());
    q.setForwardOnly(forward_only);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            Fail(q);
        return q;
    }
    if (!q.prepare(sql))
        Fail(q);
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec())
        Fail(q);
    return q;
}

QSqlQuery xDbLink::ExecNamed(const QString &sql, const QVariantHash &params)
{
    RequireOpen();
    if (ChangesSchema(sql))
        ++schema_generation_;
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            Fail(q);
        return q;
    }
    if (!q.prepare(sql))
        Fail(q);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), it.value());
    if (!q.exec())
        Fail(q);
    return q;
}

void xDbLink::SetBusyTimeout(int ms)
{
    QSqlQuery q(Db());
    q.exec(u"PRAGMA busy_timeout = %1"_s.arg(ms));
}

int xDbLink::Begin(int lock_wait_ms)
{
    if (read_only_)
        throw xError(u"The database in \"%1\" is open read-only (its file or folder cannot be written); "
                     u"nothing can be changed in it"_s.arg(QDir::toNativeSeparators(location_)));
    if (depth_ > 0) {
        Exec(u"SAVEPOINT fq_sp%1"_s.arg(depth_ + 1));
        return ++depth_;
    }
    QSqlDatabase db = Db();
    switch (engine_) {
    case Engine::SQLite: {
        // BEGIN IMMEDIATE takes the database's write lock now, so a second writer is refused here
        // rather than half-way through its changes.
        SetBusyTimeout(lock_wait_ms);
        QSqlQuery q(db);
        const bool ok = q.exec(u"BEGIN IMMEDIATE"_s);
        SetBusyTimeout(kLocalBusyMs);
        if (!ok)
            Throw(q.lastError());
        break;
    }
    case Engine::MySQL: {
        // Each statement sees the newest committed rows, so a value read after a lock is current.
        Exec(u"SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"_s);
        Exec(u"SET SESSION innodb_lock_wait_timeout = %1"_s.arg(std::max(1, (lock_wait_ms + 999) / 1000)));
        if (!db.transaction())
            FailOn(db.lastError());
        break;
    }
    case Engine::PostgreSQL:
        if (!db.transaction())
            FailOn(db.lastError());
        if (lock_wait_ms > 0)
            Exec(u"SET LOCAL lock_timeout = %1"_s.arg(lock_wait_ms));
        break;
    case Engine::Other:
        if (!db.transaction())
            FailOn(db.lastError());
        break;
    }
    depth_ = 1;
    return depth_;
}

void xDbLink::Commit(int level)
{
    if (level <= 0 || level > depth_)
        return;
    if (level > 1) {
        depth_ = level - 1;
        Exec(u"RELEASE SAVEPOINT fq_sp%1"_s.arg(level));
        return;
    }
    depth_ = 0;
    if (engine_ == Engine::SQLite) {
        QSqlQuery q(Db());
        if (!q.exec(u"COMMIT"_s)) {
            // A commit that failed (a full disk, say) may leave the transaction open: end it, so the
            // connection can start the next one.
            const QSqlError error = q.lastError();
            q = QSqlQuery();
            QSqlQuery rollback(Db());
            rollback.exec(u"ROLLBACK"_s);
            Throw(error);
        }
        return;
    }
    QSqlDatabase db = Db();
    if (!db.commit())
        FailOn(db.lastError());
}

void xDbLink::Rollback(int level)
{
    if (level <= 0 || level > depth_)
        return;
    if (level > 1) {
        depth_ = level - 1;
        Exec(u"ROLLBACK TO SAVEPOINT fq_sp%1"_s.arg(level));
        Exec(u"RELEASE SAVEPOINT fq_sp%1"_s.arg(level));
        return;
    }
    depth_ = 0;
    if (engine_ == Engine::SQLite) {
        Exec(u"ROLLBACK"_s);
        return;
    }
    QSqlDatabase db = Db();
    if (!db.rollback())
        FailOn(db.lastError());
}

QString xDbLink::Quote(const QString &identifier) const
{
    QSqlDatabase db = Db();
    if (db.driver())
        return db.driver()->escapeIdentifier(identifier, QSqlDriver::FieldName);
    return identifier;
}
