// The connection dialog's model: connection strings read into fields and written back, and the
// connection test, which runs off the user-interface thread.
#include "core/db/conn_builder.h"

#include "core/db/connection.h"
#include "core/shell/errors.h"

#include <QAtomicInt>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

bool ConnEngineOfProvider(const QString &provider, xConnEngine *engine)
{
    auto has = [&](const char16_t *what) {
        return provider.contains(QStringView(what), Qt::CaseInsensitive);
    };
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

const QStringList kHostKeys{u"Data Source"_s, u"Server"_s, u"Host"_s};
const QStringList kDatabaseKeys{u"Initial Catalog"_s, u"Database"_s};
const QStringList kUserKeys{u"User ID"_s, u"UID"_s, u"User"_s};
const QStringList kPasswordKeys{u"Password"_s, u"Pwd"_s};

QString DefaultProvider(xConnEngine engine)
{
    switch (engine) {
    case xConnEngine::PostgreSQL:
        return u"PostgreSQL"_s;
    case xConnEngine::MySQL:
        return u"MySQLProv"_s;
    case xConnEngine::OdbcDsn:
        return u"MSDASQL.1"_s;
    case xConnEngine::SqlServer:
        return u"SQLOLEDB.1"_s;
    case xConnEngine::Oracle:
        return u"MSDAORA.1"_s;
    case xConnEngine::Access:
        return u"Microsoft.Jet.OLEDB.4.0"_s;
    }
    return {};
}

} // namespace

QList<xConnEngine> ConnEngines()
{
    return {xConnEngine::PostgreSQL, xConnEngine::MySQL,  xConnEngine::OdbcDsn,
            xConnEngine::SqlServer,  xConnEngine::Oracle, xConnEngine::Access};
}

QString ConnEngineName(xConnEngine engine)
{
    switch (engine) {
    case xConnEngine::PostgreSQL:
        return u"PostgreSQL"_s;
    case xConnEngine::MySQL:
        return u"MariaDB / MySQL"_s;
    case xConnEngine::OdbcDsn:
        return u"ODBC data source"_s;
    case xConnEngine::SqlServer:
        return u"Microsoft SQL Server (ODBC)"_s;
    case xConnEngine::Oracle:
        return u"Oracle (ODBC)"_s;
    case xConnEngine::Access:
        return u"Microsoft Access (ODBC)"_s;
    }
    return {};
}

int DefaultPort(xConnEngine engine)
{
    switch (engine) {
    case xConnEngine::PostgreSQL:
        return 5432;
    case xConnEngine::MySQL:
        return 3306;
    case xConnEngine::SqlServer:
        return 1433;
    case xConnEngine::Oracle:
        return 1521;
    case xConnEngine::OdbcDsn:
    case xConnEngine::Access:
        break;
    }
    return 0;
}

xConnFields ConnFieldsOf(xConnEngine engine)
{
    switch (engine) {
    case xConnEngine::PostgreSQL:
    case xConnEngine::MySQL:
    case xConnEngine::SqlServer:
        return {true, true, true, false};
    case xConnEngine::OdbcDsn:
        return {true, true, true, true};
    case xConnEngine::Oracle:
        return {true, true, false, false};
    case xConnEngine::Access:
        return {false, false, true, false};
    }
    return {};
}

xConnParams ParseConnParams(const QString &conn_str)
{
    const ConnString cs = ConnString::Parse(conn_str);
    xConnParams p;
    p.provider = cs.value(u"Provider"_s).trimmed();
    if (!ConnEngineOfProvider(p.provider, &p.engine))
        throw xError(u"The provider \"%1\" is not one the connection dialog knows."_s.arg(p.provider));

    QStringList used{u"Provider"_s};
    auto take = [&](const QStringList &keys) {
        used += keys;
        return cs.firstValue(keys);
    };
    p.user = take(kUserKeys);
    p.password = take(kPasswordKeys);
    const QString port_text = cs.value(u"Port"_s).trimmed();
    bool port_ok = false;
    const int port = port_text.toInt(&port_ok);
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
        p.database = take(kHostKeys);
        break;
    case xConnEngine::Oracle:
        p.host = take(kHostKeys);
        break;
    default:
        p.host = take(kHostKeys);
        p.database = take(kDatabaseKeys);
        break;
    }
    for (const ConnEntry &e : cs.entries()) {
        if (!used.contains(e.key.trimmed(), Qt::CaseInsensitive))
            p.extra.append(e);
    }
    return p;
}

QString BuildConnString(const xConnParams &p)
{
    xConnEngine of_provider;
    const bool keep_provider =
        !p.provider.isEmpty() && ConnEngineOfProvider(p.provider, &of_provider) && of_provider == p.engine;
    ConnString cs;
    cs.set(u"Provider"_s, keep_provider ? p.provider : DefaultProvider(p.engine));
    auto put = [&](const QString &key, const QString &value) {
        if (!value.isEmpty())
            cs.set(key, value);
    };
    const QString port = p.port > 0 ? QString::number(p.port) : QString();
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
        if (!cs.contains(e.key))
            cs.set(e.key, e.value);
    }
    return cs.toString();
}

xConnTestResult TestConnection(const QString &conn_str, int timeout_s)
{
    static QAtomicInt serial;
    const QString name = u"fq_conn_test_%1"_s.arg(serial.fetchAndAddRelaxed(1) + 1);
    xConnTestResult result;
    try {
        {
            QSqlDatabase db = OpenServerConnection(conn_str, name, timeout_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        result.ok = true;
    } catch (const xError &e) {
        result.message = e.message();
    }
    return result;
}
