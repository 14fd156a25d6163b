// Test helper: the data sources every database test runs on - a local SQLite folder and a new, empty
// database on each loopback server started by scripts/test-servers.sh (settings read from its env.sh).
#pragma once

#include "core/db/kinds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTest>
#include <QUuid>

// One place a test database lives.
//   name      "sqlite" | "postgresql" | "mariadb"
//   db_type   Local: location is a new empty folder; Server: location is an ADO-style connection string
//   error     set when the source is required but cannot be had: the test must fail on it
struct TestSource
{
    QString name;
    DataSourceType db_type = DataSourceType::Local;
    QString location;
    QString error;
};
Q_DECLARE_METATYPE(TestSource)

namespace fq_test {

// True where the servers are part of the run (CI): a missing server is then a failure, not a skip.
inline bool ServicesRequired()
{
    return qEnvironmentVariable("FOLIOQUELL_REQUIRE_SERVICES") == QLatin1String("1") ||
           qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace fq_test

namespace fq_test {

// What FQ_REQUIRE_SERVICE names: a literal or a name made at run time.
inline QString ServiceName(const char *what)
{
    return QString::fromUtf8(what);
}
inline QString ServiceName(const QString &what)
{
    return what;
}

} // namespace fq_test

// A tool or service the test needs and does not find: a failure where the run must have everything (CI),
// else a skip that says what is missing. Use it in the test function itself: in a helper it would end only
// the helper.
#define FQ_REQUIRE_SERVICE(available, what)                                                                  \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            const QString fq_what = fq_test::ServiceName(what);                                              \
            if (fq_test::ServicesRequired())                                                                 \
                QFAIL(qPrintable(fq_what + QLatin1String(" is missing, and this run needs it")));            \
            QSKIP(qPrintable(fq_what + QLatin1String(" is not installed")));                                 \
        }                                                                                                    \
    } while (false)

namespace fq_test {

// The FQ_* assignments of env.sh (path in FOLIOQUELL_SERVERS_ENV); variables of the same name in the
// environment fill in what the file does not have, so a developer can point the tests at own servers.
inline QHash<QString, QString> ServerSettings()
{
    QHash<QString, QString> values;
    const QString path = qEnvironmentVariable("FOLIOQUELL_SERVERS_ENV");
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (QString line : lines) {
            line = line.trimmed();
            if (line.startsWith(QLatin1String("export ")))
                line = line.mid(7).trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || eq <= 0)
                continue;
            QString value = line.mid(eq + 1).trimmed();
            if (value.size() >= 2 &&
                (value.front() == QLatin1Char('\'') || value.front() == QLatin1Char('"')) &&
                value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            values.insert(line.left(eq).trimmed(), value);
        }
    }
    const QStringList keys{QStringLiteral("FQ_PG_HOST"), QStringLiteral("FQ_PG_PORT"),
                           QStringLiteral("FQ_PG_USER"), QStringLiteral("FQ_PG_PASSWORD"),
                           QStringLiteral("FQ_MY_HOST"), QStringLiteral("FQ_MY_PORT"),
                           QStringLiteral("FQ_MY_USER"), QStringLiteral("FQ_MY_PASSWORD")};
    for (const QString &k : keys) {
        if (!values.contains(k) && qEnvironmentVariableIsSet(k.toLatin1().constData()))
            values.insert(k, qEnvironmentVariable(k.toLatin1().constData()));
    }
    return values;
}

struct ServerInfo
{
    QString name;     // "postgresql" | "mariadb"
    QString prefix;   // "FQ_PG_" | "FQ_MY_"
    QString driver;   // Qt driver for the administrative connection
    QString provider; // the provider entry of the connection strings handed to tests
    QString admin_db; // database the administrative connection opens
};

inline QList<ServerInfo> TestServers()
{
    return {{QStringLiteral("postgresql"), QStringLiteral("FQ_PG_"), QStringLiteral("QPSQL"),
             QStringLiteral("PostgreSQL"), QStringLiteral("postgres")},
            {QStringLiteral("mariadb"), QStringLiteral("FQ_MY_"), QStringLiteral("QMYSQL"),
             QStringLiteral("MySQLProv"), QString()}};
}

// Creates a database with a name unique to this process and call; returns its name or sets *error.
inline QString CreateServerDatabase(const ServerInfo &server, const QHash<QString, QString> &settings,
                                    QString *error)
{
    const QString conn_name = QStringLiteral("fq_test_admin_") + server.name;
    QSqlDatabase admin = QSqlDatabase::contains(conn_name)
                             ? QSqlDatabase::database(conn_name, false)
                             : QSqlDatabase::addDatabase(server.driver, conn_name);
    if (!admin.isOpen()) {
        admin.setHostName(settings.value(server.prefix + QStringLiteral("HOST")));
        admin.setPort(settings.value(server.prefix + QStringLiteral("PORT")).toInt());
        admin.setUserName(settings.value(server.prefix + QStringLiteral("USER")));
        admin.setPassword(settings.value(server.prefix + QStringLiteral("PASSWORD")));
        if (!server.admin_db.isEmpty())
            admin.setDatabaseName(server.admin_db);
        if (!admin.open()) {
            *error = QStringLiteral("cannot connect to the %1 test server: %2")
                         .arg(server.name, admin.lastError().text());
            return {};
        }
    }
    // Unique across concurrently running test programs and across calls in one program.
    static int counter = 0;
    const QString db_name = QStringLiteral("fq_t%1_%2_%3")
                                .arg(QCoreApplication::applicationPid())
                                .arg(++counter)
                                .arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
    QSqlQuery q(admin);
    if (!q.exec(QStringLiteral("CREATE DATABASE ") + db_name)) {
        *error = QStringLiteral("cannot create a database on the %1 test server: %2")
                     .arg(server.name, q.lastError().text());
        return {};
    }
    return db_name;
}

} // namespace fq_test

enum class TestSourceKinds
{
    All,
    ServersOnly
};

// The sources to run a database test on: "sqlite" (unless only servers are asked for), then "postgresql"
// and "mariadb" when their servers are up. Each call makes fresh, empty locations. A server missing from
// env.sh is left out with a note, or, where the servers are required, returned with `error` set.
inline QList<TestSource> AllTestSources(const QString &scratch_dir,
                                        TestSourceKinds kinds = TestSourceKinds::All)
{
    QList<TestSource> sources;
    if (kinds == TestSourceKinds::All) {
        static int local_counter = 0;
        TestSource local;
        local.name = QStringLiteral("sqlite");
        local.db_type = DataSourceType::Local;
        local.location = QDir(scratch_dir).filePath(QStringLiteral("sqlite_%1").arg(++local_counter));
        if (!QDir().mkpath(local.location))
            local.error = QStringLiteral("cannot create the folder %1").arg(local.location);
        sources.append(local);
    }

    const QHash<QString, QString> settings = fq_test::ServerSettings();
    for (const fq_test::ServerInfo &server : fq_test::TestServers()) {
        TestSource source;
        source.name = server.name;
        source.db_type = DataSourceType::Server;
        const QString host = settings.value(server.prefix + QStringLiteral("HOST"));
        const QString port = settings.value(server.prefix + QStringLiteral("PORT"));
        if (host.isEmpty() || port.isEmpty()) {
            if (fq_test::ServicesRequired()) {
                source.error =
                    QStringLiteral("the %1 test server is not running (no %2HOST/%2PORT in %3)")
                        .arg(server.name, server.prefix, qEnvironmentVariable("FOLIOQUELL_SERVERS_ENV"));
                sources.append(source);
            } else {
                qInfo("%s test server not available; its cases are left out", qPrintable(server.name));
            }
            continue;
        }
        const QString db_name = fq_test::CreateServerDatabase(server, settings, &source.error);
        source.location =
            QStringLiteral("Provider=%1;Server=%2;Port=%3;Initial Catalog=%4;User ID=%5;Password=%6")
                .arg(server.provider, host, port, db_name,
                     settings.value(server.prefix + QStringLiteral("USER")),
                     settings.value(server.prefix + QStringLiteral("PASSWORD")));
        sources.append(source);
    }
    return sources;
}

// For _data() functions: adds the column "source" and one row per source, named after it.
inline void AddTestSourceRows(const QString &scratch_dir, TestSourceKinds kinds = TestSourceKinds::All)
{
    QTest::addColumn<TestSource>("source");
    for (const TestSource &s : AllTestSources(scratch_dir, kinds))
        QTest::newRow(qPrintable(s.name)) << s;
}

// In a data-driven test: fetches the row's source and fails the test when it could not be had. A table
// left empty (only servers asked for, none running, not required) skips instead of aborting in QFETCH.
#define FQ_FETCH_SOURCE(var)                                                                                 \
    if (!QTest::currentDataTag())                                                                            \
        QSKIP("no test data source is available");                                                           \
    QFETCH(TestSource, var);                                                                                 \
    if (!var.error.isEmpty())                                                                                \
    QFAIL(qPrintable(var.error))
