// Tests of a server connection lost while working: the PostgreSQL test server is restarted (and a
// MariaDB session killed); the next database action reports the loss, and the one after it works again.
// needs: servers
// needs: serial
#include "core/db/db_link.h"
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/shell/errors.h"
#include "support/db_test_util.h"
#include "support/test_sources.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Ends the server session of the link from outside: a restart of the PostgreSQL server, or KILL of the
// MariaDB connection through a second one.
QString BreakConnection(const TestSource &source, xDbLink &link)
{
    if (source.name == u"postgresql"_s) {
        QProcess restart;
        restart.start(u"bash"_s,
                      {qEnvironmentVariable("FOLIOQUELL_SOURCE_DIR") + u"/scripts/test-servers.sh"_s,
                       u"restart-pg"_s, qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/test-servers"_s});
        if (!restart.waitForFinished(90000) || restart.exitCode() != 0)
            return u"the PostgreSQL test server did not restart: "_s +
                   QString::fromUtf8(restart.readAllStandardError());
        // The test helper's own administrative connection went with the restart.
        QSqlDatabase::database(u"fq_test_admin_postgresql"_s, false).close();
        return {};
    }
    const QString id = QueryValue(link, u"select connection_id()"_s).toString();
    auto killer = xDbLink::Server(source.location);
    killer->Exec(u"KILL "_s + id);
    return {};
}

} // namespace

class tst_db_reconnect : public QObject
{
    Q_OBJECT

    QTemporaryDir scratch_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void reconnectsOnce_data() { AddTestSourceRows(scratch_.path(), TestSourceKinds::ServersOnly); }
    void reconnectsOnce()
    {
        FQ_FETCH_SOURCE(source);
        CreateDatabase(source.location, DataSourceType::Server);
        xDbSettings settings{DataSourceType::Server, QString(), source.location};
        xDocDatabase db;
        db.OpenDatabase(settings);
        db.ExecSQL(u"insert into folders (f_name, f_id, f_parent) values ('before', 1, 0)"_s);

        const QString broken = BreakConnection(source, *db.Link());
        QVERIFY2(broken.isEmpty(), qPrintable(broken));

        // The first action after the loss fails and says so ...
        auto ds = db.NewDataSet(u"select f_name from folders"_s);
        try {
            ds->Open();
            QFAIL("the lost connection went unnoticed");
        } catch (const xConnectionLostError &e) {
            QVERIFY2(e.message().contains(u"It has been made again"_s), qPrintable(e.message()));
            QVERIFY(!e.message().contains(u"Password="_s));
        }
        // ... and the next ones work on the new connection, reading and writing.
        ds->Open();
        QCOMPARE(ds->RecordCount(), 1);
        QCOMPARE(ds->FieldByName(u"f_name"_s).AsString(), u"before"_s);
        ds->Close();
        db.ExecSQL(u"insert into folders (f_name, f_id, f_parent) values ('after', 2, 0)"_s);
        QCOMPARE(QueryValue(*db.Link(), u"select count(*) from folders"_s).toInt(), 2);
        db.ds_refs()->Close();
        db.ds_refs()->Open();
    }

    // A transaction that was open when the connection broke is gone; nothing of it is left half done.
    void lostInsideTransaction()
    {
        const QList<TestSource> sources = AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly);
        const auto pg = std::find_if(sources.begin(), sources.end(),
                                     [](const TestSource &s) { return s.name == u"postgresql"_s; });
        if (pg == sources.end())
            QSKIP("the PostgreSQL test server is not available");
        QVERIFY2(pg->error.isEmpty(), qPrintable(pg->error));
        CreateDatabase(pg->location, DataSourceType::Server);
        auto link = xDbLink::Server(pg->location);
        {
            xDbTransaction txn(*link);
            link->Exec(u"insert into folders (f_name, f_id, f_parent) values ('half', 1, 0)"_s);
            const QString broken = BreakConnection(*pg, *link);
            QVERIFY2(broken.isEmpty(), qPrintable(broken));
            QVERIFY_THROWS_EXCEPTION(xConnectionLostError, link->Exec(u"select 1"_s));
            QCOMPARE(link->Depth(), 0);
        }
        QCOMPARE(QueryValue(*link, u"select count(*) from folders"_s).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_db_reconnect)
#include "tst_db_reconnect.moc"
