// The connection dialog's model: a server connection as engine, host, port, database, user and password,
// read from and written back to an ADO-style connection string, and the test of a connection.
#pragma once

#include "core/db/conn_string.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class xConnEngine
{
    PostgreSQL,
    MySQL,     // MariaDB or MySQL
    OdbcDsn,   // an ODBC data source (or driver) through unixODBC
    SqlServer, // through its ODBC driver
    Oracle,    // through its ODBC driver
    Access,    // through its ODBC driver
};

// The engine a provider text stands for, as the connection layer serves it (no provider: ODBC, as for ADO
// itself); false for a provider it does not know.
bool ConnEngineOfProvider(const QString &provider, xConnEngine *engine);

// The engines in the order the dialog offers them, and the text it shows for each.
QList<xConnEngine> ConnEngines();
QString ConnEngineName(xConnEngine engine);
// The port the engine's server usually listens on, 0 when it has none.
int DefaultPort(xConnEngine engine);

// Which fields mean something for an engine.
struct xConnFields
{
    bool host = false;
    bool port = false;
    bool database = false;
    bool dsn = false;
};
xConnFields ConnFieldsOf(xConnEngine engine);

struct xConnParams
{
    xConnEngine engine = xConnEngine::PostgreSQL;
    QString provider; // the provider text as read ("SQLOLEDB.1"); empty: the engine's own
    QString host;     // server name or address; for Oracle the net service name or host[:port]/service
    int port = 0;     // 0: not given
    QString database; // database name; for Access the database file
    QString dsn;      // ODBC data source name
    QString user;
    QString password;
    QList<ConnEntry> extra; // entries the dialog has no field for, written back unchanged
};

// Reads a connection string. Throws xError for a string that does not parse or whose provider is none
// of the engines above.
xConnParams ParseConnParams(const QString &conn_str);
// Writes the connection string: Provider first (provider recognition reads it there), then the fields
// that are set, then the extra entries.
QString BuildConnString(const xConnParams &params);

// Opens a connection of its own with the string and closes it again, giving up after timeout_s seconds.
// Safe to run on any thread. The message is the failure's text (the server's own words, the password
// never in it), empty on success.
struct xConnTestResult
{
    bool ok = false;
    QString message;
};
xConnTestResult TestConnection(const QString &conn_str, int timeout_s);
