// The connection dialog's model: connection strings read into fields and written back, and the
// connection test, which runs off the user-interface thread.
#include "core/db/conn_builder.h"

#include "core/db/conn_string.h"
#include "core/db/connection.h"
#include "core/shell/errors.h"

#include <QAtomicInt>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

bool ConnEngineOfProvider(const QString &provider, xConnEngine *engine)
{
    // Each test is a substring search that ignores case, so "SQLOLEDB.1" and "OraOLEDB.Oracle"
    // both match.
    auto has = [&](const char16_t *what) {
        return provider.contains(QStringView(what), Qt::CaseInsensitive);
    };
    // The tests run in this order and the first match wins. A blank provider means ODBC. For an
    // unknown provider, *engine is left untouched and the function returns false.
    if (has(u"PostgreSQL"))
        *engine = xConnEngine::PostgreSQL;
    else if (has(u"MySQLProv") || has(u"MariaDB"))
        *engine = xConnEngine::MySQL;
    else if (has(u"SQLOLEDB") || has(u"MSOLEDBSQL") || has(u"SQLNCLI"))
        *engine = xConnEngine::SqlServer;
    else if (has(u"MSDAORA") || has(u"OraOLEDB"))
        *engine = xConnEngine::Oracle;
    else if (has(u"Microsoft.Jet") || has(u"Microsoft.ACE"))
        *engine = xConnEngine::Access;
    else if (provider.trimmed().isEmpty() || has(u"MSDASQL"))
        *engine = xConnEngine::OdbcDsn;
    else
        return false;
    return true;
}

namespace {

// What the connection dialog knows of each engine, in the order it offers them.
struct EngineInfo
{
    xConnEngine engine;
    const char16_t *provider; // the provider written for it
    const char16_t *name;     // the name the dialog shows
    int port;                 // the server's usual port, 0 for none
    xConnFields fields;       // the fields it needs
};

// The row order is the order ConnEngines returns. The field flags follow xConnFields: host, port,
// database, dsn. So Oracle offers host and port but no database, and Access offers only the
// database, which is its file.
constexpr EngineInfo kEngines[] = {
    {xConnEngine::PostgreSQL, u"PostgreSQL", u"PostgreSQL", 5432, {true, true, true, false}},
    {xConnEngine::MySQL, u"MySQLProv", u"MariaDB / MySQL", 3306, {true, true, true, false}},
    {xConnEngine::OdbcDsn, u"MSDASQL.1", u"ODBC data source", 0, {true, true, true, true}},
    {xConnEngine::SqlServer, u"SQLOLEDB.1", u"Microsoft SQL Server (ODBC)", 1433, {true, true, true, false}},
    {xConnEngine::Oracle, u"MSDAORA.1", u"Oracle (ODBC)", 1521, {true, true, false, false}},
    {xConnEngine::Access,
     u"Microsoft.Jet.OLEDB.4.0",
     u"Microsoft Access (ODBC)",
     0,
     {false, false, true, false}},
};

// A linear search of the table; an engine missing from it would get the first row, PostgreSQL.
const EngineInfo &InfoOf(xConnEngine engine)
{
    for (const EngineInfo &e : kEngines)
        if (e.engine == engine)
            return e;
    return kEngines[0];
}

QString DefaultProvider(xConnEngine engine)
{
    return QString::fromUtf16(InfoOf(engine).provider);
}

} // namespace

QList<xConnEngine> ConnEngines()
{
    QList<xConnEngine> engines;
    for (const EngineInfo &e : kEngines)
        engines.append(e.engine);
    return engines;
}

QString ConnEngineName(xConnEngine engine)
{
    return QString::fromUtf16(InfoOf(engine).name);
}

int DefaultPort(xConnEngine engine)
{
    return InfoOf(engine).port;
}

xConnFields ConnFieldsOf(xConnEngine engine)
{
    return InfoOf(engine).fields;
}

xConnParams ParseConnParams(const QString &conn_str)
{
    const ConnString cs = ConnString::Parse(conn_str);
    xConnParams p;
    p.provider = cs.value(u"Provider"_s).trimmed();
    if (!ConnEngineOfProvider(p.provider, &p.engine))
        throw xError(u"The provider \"%1\" is not one the connection dialog knows."_s.arg(p.provider));

    // Every key read into a field is added to used; whatever is left over is carried in extra.
    QStringList used{u"Provider"_s};
    // take marks all the given aliases as consumed, whether or not any of them is set, and returns
    // what cs.firstValue finds among them.
    auto take = [&](const QStringList &keys) {
        used += keys;
        return cs.firstValue(keys);
    };
    p.user = take(kUserKeys);
    p.password = take(kPasswordKeys);
    const QString port_text = cs.value(u"Port"_s).trimmed();
    bool port_ok = false;
    const int port = port_text.toInt(&port_ok);
    // Only a port between 1 and 65535 is taken. Any other text, such as "Port=abc", is not marked
    // as used, so it survives as an extra entry while p.port stays 0.
    if (port_ok && port > 0 && port <= 65535) {
        p.port = port;
        used.append(u"Port"_s);
    }
    switch (p.engine) {
    case xConnEngine::OdbcDsn:
        p.dsn = take({u"DSN"_s, u"Data Source"_s});
        p.host = take({u"Server"_s, u"Host"_s});
        p.database = take(kDatabaseKeys);
        break;
    case xConnEngine::Access:
        // Access keeps its database file under the host keys, which BuildConnString writes as Data
        // Source, so the file is read into database.
        p.database = take(kHostKeys);
        break;
    case xConnEngine::Oracle:
        // Oracle reads no database keys, so an Initial Catalog entry ends up in extra and is
        // written back unchanged.
        p.host = take(kHostKeys);
        break;
    default:
        p.host = take(kHostKeys);
        p.database = take(kDatabaseKeys);
        break;
    }
    for (const ConnEntry &e : cs.entries()) {
        // Leftover entries keep their original order; their keys are trimmed and compared to used
        // without regard to case.
        if (!used.contains(e.key.trimmed(), Qt::CaseInsensitive))
            p.extra.append(e);
    }
    return p;
}

QString BuildConnString(const xConnParams &p)
{
    xConnEngine of_provider;
    // The provider as read is kept only when it still stands for the chosen engine. For example,
    // "SQLOLEDB.1" with the engine switched to Oracle is replaced by "MSDAORA.1".
    const bool keep_provider =
        !p.provider.isEmpty() && ConnEngineOfProvider(p.provider, &of_provider) && of_provider == p.engine;
    ConnString cs;
    cs.set(u"Provider"_s, keep_provider ? p.provider : DefaultProvider(p.engine));
    // Empty values write no key at all, so unset fields vanish; a port of 0 becomes empty text for
    // this reason.
    auto put = [&](const QString &key, const QString &value) {
        if (!value.isEmpty())
            cs.set(key, value);
    };
    const QString port = p.port > 0 ? QString::number(p.port) : QString();
    // Data Source means a different thing per engine: the DSN for ODBC, the server for SQL Server
    // and Oracle, and the database file for Access.
    switch (p.engine) {
    case xConnEngine::PostgreSQL:
    case xConnEngine::MySQL:
        put(u"Server"_s, p.host);
        put(u"Port"_s, port);
        put(u"Initial Catalog"_s, p.database);
        break;
    case xConnEngine::OdbcDsn:
        put(u"Data Source"_s, p.dsn);
        put(u"Server"_s, p.host);
        put(u"Port"_s, port);
        put(u"Initial Catalog"_s, p.database);
        break;
    case xConnEngine::SqlServer:
        put(u"Data Source"_s, p.host);
        put(u"Port"_s, port);
        put(u"Initial Catalog"_s, p.database);
        break;
    case xConnEngine::Oracle:
        put(u"Data Source"_s, p.host);
        put(u"Port"_s, port);
        break;
    case xConnEngine::Access:
        put(u"Data Source"_s, p.database);
        break;
    }
    put(u"User ID"_s, p.user);
    put(u"Password"_s, p.password);
    for (const ConnEntry &e : p.extra) {
        // An extra entry is written only when its key is not already present, so a value from the
        // dialog's fields wins over a leftover entry with the same key.
        if (!cs.contains(e.key))
            cs.set(e.key, e.value);
    }
    return cs.toString();
}

xConnTestResult TestConnection(const QString &conn_str, int timeout_s)
{
    // A process-wide atomic counter gives every test its own connection name, so tests on several
    // threads never share one; the first is fq_conn_test_1.
    static QAtomicInt serial;
    const QString name = u"fq_conn_test_%1"_s.arg(serial.fetchAndAddRelaxed(1) + 1);
    xConnTestResult result;
    try {
        {
            // The handle lives in its own scope because Qt's removeDatabase expects no
            // QSqlDatabase copy of the connection to be alive.
            QSqlDatabase db = OpenServerConnection(conn_str, name, timeout_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        result.ok = true;
    } catch (const xError &e) {
        // On failure ok stays false, and the message is the text of the xError raised by
        // OpenServerConnection.
        result.message = e.message();
    }
    return result;
}
