// Data sources: the local SQLite database and servers named by ADO-style connection strings.
// Provider recognition decides the SQL dialect used when a database is created.
#pragma once

#include "core/db/kinds.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Provider kinds. Codes 0..5 and 99 are those the program has always used; PostgreSQL got its own code.
enum ProviderKind : int
{
    kProviderLocal = 0,
    kProviderAccess = 2,
    kProviderSqlServer = 3,
    kProviderOracle = 4,
    kProviderMySQL = 5,
    kProviderPostgreSQL = 6,
    kProviderOther = 99,
};

// File name of the local database inside the db_path directory.
inline constexpr const char *kLocalDatabaseFile = "pvx.sqlite";

// Provider recognition for the settings "db_type" and "ado_conn_str" (no exceptions: unknown gives 99).
// The ODBC data source list is read from ~/.odbc.ini ("[ODBC Data Sources]").
int RecognizeProvider(DataSourceType db_type, const QString &ado_conn_str);

// The label the tree's root caption gets after "OLE DB": "(MS Access)", "(MS SQL Server)", "(Oracle)",
// "(MySQL)", "(PostgreSQL)", or empty.
QString ProviderLabel(int kind);

// The name a database is known by, for the tree's root node: the last part of a local database's folder;
// for a server the database its connection string names (Initial Catalog, Database, DSN, else Data
// Source; a file named there by its base name), else "OLE DB" and the provider's label.
QString DatabaseDisplayName(DataSourceType db_type, const QString &location);

// The connection string with the value of every Password/Pwd entry (any case) replaced by asterisks.
QString MaskPasswords(const QString &conn_str);

// Opens (and creates when missing) the local database "pvx.sqlite" in dir under the given Qt connection
// name: WAL journal, synchronous=FULL, foreign keys off. Throws xError with the driver's message.
QSqlDatabase OpenLocalDatabase(const QString &dir, const QString &connection_name);

// How a server connection string maps onto a Qt SQL driver. For QODBC, `database` is the ODBC connect
// string (user and password inside it, values in braces where needed); for QPSQL/QMYSQL the fields are
// those of QSqlDatabase, and `options` its connect options.
struct ServerTarget
{
    QString driver;
    QString host;
    int port = -1;
    QString database;
    QString user;
    QString password;
    QString options;
};

// Resolves a connection string (or .udl data link file) without connecting. Throws xError like
// OpenServerConnection for strings that do not parse or name an unsupported provider.
ServerTarget ResolveServerTarget(const QString &conn_str);

// Opens a server connection for an ADO-style connection string (or the path of a .udl data link file).
// A password kept in the system keyring (the string carries the keyring marker) is read back first.
// Connecting gives up after timeout_s seconds (0: the string's "Connect Timeout", else ConnectTimeout()).
// Throws xError naming what is wrong when the string does not parse or the server refuses.
QSqlDatabase OpenServerConnection(const QString &conn_str, const QString &connection_name, int timeout_s = 0);

// How long a server connection may take to be made, in seconds, when the connection string does not say
// ("Connect Timeout"); the setting "conn_timeout", 10 unless set. Values below 1 restore the default.
int ConnectTimeout();
void SetConnectTimeout(int seconds);
inline constexpr int kDefaultConnectTimeout = 10;

// The names of the current user's ODBC data sources (~/.odbc.ini, "[ODBC Data Sources]"), in file order.
QStringList UserOdbcDataSources();
