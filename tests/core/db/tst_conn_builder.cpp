// Tests of the connection dialog's model (connection strings read into fields and written back) and of
// the time a connection may take: a test or an opening against a closed port or a server that never
// answers ends within the timeout.
#include "core/db/conn_builder.h"
#include "core/db/connection.h"
#include "core/db/doc_database.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"

#include "support/listener.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_conn_builder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Strings the dialog writes come back exactly; each engine's fields survive the trip.
    void builtStringsRoundTrip_data()
    {
        QTest::addColumn<QString>("conn_str");
        QTest::addColumn<int>("engine");
        QTest::newRow("postgresql")
            << u"Provider=PostgreSQL;Server=db.example;Port=5433;Initial Catalog=docs;User ID=me;Password=\"p;w\""_s
            << int(xConnEngine::PostgreSQL);
        QTest::newRow("mariadb")
            << u"Provider=MySQLProv;Server=127.0.0.1;Initial Catalog=docs;User ID=me;Password=x"_s
            << int(xConnEngine::MySQL);
        QTest::newRow("odbc dsn") << u"Provider=MSDASQL.1;Data Source=pvx_dsn;User ID=me;Password=x"_s
                                  << int(xConnEngine::OdbcDsn);
        QTest::newRow("sql server")
            << u"Provider=SQLOLEDB.1;Data Source=sql1;Port=1433;Initial Catalog=pvx;User ID=sa;Password=x"_s
            << int(xConnEngine::SqlServer);
        QTest::newRow("oracle") << u"Provider=MSDAORA.1;Data Source=ora/XE;User ID=scott;Password=tiger"_s
                                << int(xConnEngine::Oracle);
        QTest::newRow("access") << u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/pvx.mdb"_s
                                << int(xConnEngine::Access);
        QTest::newRow("extra entries kept")
            << u"Provider=PostgreSQL;Server=h;User ID=u;Connect Timeout=3;Application Name=fq"_s
            << int(xConnEngine::PostgreSQL);
    }
    void builtStringsRoundTrip()
    {
        QFETCH(QString, conn_str);
        QFETCH(int, engine);
        const xConnParams p = ParseConnParams(conn_str);
        QCOMPARE(int(p.engine), engine);
        QCOMPARE(BuildConnString(p), conn_str);
    }

    // Strings written by hand or by other programs come back equivalent: the same driver, server,
    // database, user, password and options, and the same provider recognition.
    void foreignStringsEquivalent_data()
    {
        QTest::addColumn<QString>("conn_str");
        QTest::newRow("pg, other keys") << u"Provider=PostgreSQL;Host=h;Database=d;User=u;Pwd=p;Port=6000"_s;
        QTest::newRow("mariadb provider")
            << u"Provider=MariaDB;Data Source=/run/mysqld/mysqld.sock;Database=d"_s;
        QTest::newRow("sql server, integrated")
            << u"Provider=SQLOLEDB;Server=s;Initial Catalog=c;Integrated Security=SSPI"_s;
        QTest::newRow("no provider") << u"DSN=mine;UID=u;PWD=p"_s;
        QTest::newRow("odbc driver")
            << u"Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=h;Database=d;UID=u"_s;
        QTest::newRow("ace") << u"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=C:\\db\\x.accdb;Password=p"_s;
    }
    void foreignStringsEquivalent()
    {
        QFETCH(QString, conn_str);
        const QString rebuilt = BuildConnString(ParseConnParams(conn_str));
        const ServerTarget a = ResolveServerTarget(conn_str);
        const ServerTarget b = ResolveServerTarget(rebuilt);
        QCOMPARE(b.driver, a.driver);
        QCOMPARE(b.host, a.host);
        QCOMPARE(b.port, a.port);
        QCOMPARE(b.database, a.database);
        QCOMPARE(b.user, a.user);
        QCOMPARE(b.password, a.password);
        QCOMPARE(b.options, a.options);
        QCOMPARE(RecognizeProvider(DataSourceType::Server, rebuilt),
                 RecognizeProvider(DataSourceType::Server, conn_str));
    }

    void changingTheEngine()
    {
        xConnParams p = ParseConnParams(u"Provider=MSDAORA.1;Data Source=ora;Initial Catalog=x;User ID=u"_s);
        // The Oracle string's catalog has no field; with PostgreSQL the field's value wins.
        p.engine = xConnEngine::PostgreSQL;
        p.database = u"docs"_s;
        QCOMPARE(BuildConnString(p), u"Provider=PostgreSQL;Server=ora;Initial Catalog=docs;User ID=u"_s);
    }

    void unreadableStrings_data()
    {
        QTest::addColumn<QString>("conn_str");
        QTest::newRow("unknown provider") << u"Provider=Nothing.1;Data Source=x"_s;
        QTest::newRow("no equals") << u"Provider=PostgreSQL;oops"_s;
        QTest::newRow("open quote") << u"Provider=PostgreSQL;Password=\"abc"_s;
    }
    void unreadableStrings()
    {
        QFETCH(QString, conn_str);
        QVERIFY_THROWS_EXCEPTION(xError, ParseConnParams(conn_str));
    }

    // A closed port fails at once; a port that takes the connection and never answers fails when the
    // timeout is over, for the test and for the opening at start alike.
    void timeouts_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("silent"); // a listener that never answers, else a closed port
        for (const QString &provider : {u"PostgreSQL"_s, u"MySQLProv"_s}) {
            QTest::addRow("%s closed port", qPrintable(provider)) << provider << false;
            QTest::addRow("%s silent server", qPrintable(provider)) << provider << true;
        }
    }
    void timeouts()
    {
        QFETCH(QString, provider);
        QFETCH(bool, silent);
        fq_test::SilentListener listener; // the kernel takes the connection; nobody ever answers on it
        const int port = silent ? listener.Port() : fq_test::ClosedPort();
        QVERIFY(port > 0);
        const QString conn =
            u"Provider=%1;Server=127.0.0.1;Port=%2;Initial Catalog=docs;User ID=u;Password=Sec-ret42"_s
                .arg(provider)
                .arg(port);
        const int timeout = 2;

        QElapsedTimer clock;
        clock.start();
        const xConnTestResult r = TestConnection(conn, timeout);
        QVERIFY(!r.ok);
        QVERIFY2(clock.elapsed() < (timeout + 3) * 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!r.message.isEmpty());
        QVERIFY2(!r.message.contains(u"Sec-ret42"_s), qPrintable(r.message));

        // The opening at start keeps to the setting "conn_timeout".
        QTemporaryDir dir;
        xRegValues reg(dir.filePath(u"PVX.conf"_s));
        reg.Load();
        WriteDataSourceType(reg, DataSourceType::Server);
        reg.Set(u"ado_conn_str"_s, conn);
        reg.Set(u"conn_timeout"_s, timeout);
        xDocDatabase db;
        clock.restart();
        try {
            db.OpenDatabase(reg);
            QFAIL("the database opened");
        } catch (const xError &e) {
            QVERIFY2(!e.message().contains(u"Sec-ret42"_s), qPrintable(e.message()));
        }
        QVERIFY2(clock.elapsed() < (timeout + 3) * 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!db.IsOpen());
        SetConnectTimeout(0);
        QCOMPARE(ConnectTimeout(), kDefaultConnectTimeout);
    }
};

QTEST_GUILESS_MAIN(tst_conn_builder)
#include "tst_conn_builder.moc"
