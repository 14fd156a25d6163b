// Imports meeting faults on every engine: a folder deleted by another user on the way, a server connection
// killed on the way (made again once, or the import stops saying how many files were stored), files too
// large for the engine (refused before they are read), and documents reported only once committed.
// needs: servers
#include "core/db/db_limits.h"
#include "core/db/folder_ops.h"
#include "core/store/doc_create.h"
#include "support/folder_fixture.h"
#include "support/store_test_util.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Small PDFs to import: n files named 0.pdf, 1.pdf, ... in dir.
QStringList MakePdfs(const QString &dir, int n)
{
    QStringList paths;
    for (int i = 0; i < n; ++i) {
        const QString path = dir + u'/' + QString::number(i) + u".pdf"_s;
        QPdfWriter w(path);
        QPainter p(&w);
        p.drawText(100, 100, QString::number(i));
        paths.append(path);
    }
    return paths;
}

// Ends every other session on this database, as a server restart or an administrator would, and waits
// until they are gone.
void KillOtherSessions(xDbLink &killer)
{
    const bool pg = killer.engine() == xDbLink::Engine::PostgreSQL;
    const QString others =
        pg ? u"select pid from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid()"_s
           : u"select id from information_schema.processlist where db = database() and id <> connection_id()"_s;
    for (const QString &id : QueryColumn(killer, others))
        killer.Exec(pg ? u"select pg_terminate_backend("_s + id + u')' : u"KILL "_s + id);
    QElapsedTimer waited;
    waited.start();
    while (!QueryColumn(killer, others).isEmpty() && waited.elapsed() < 10000)
        QThread::msleep(20);
}

} // namespace

class tst_import_faults : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    int dirs_ = 0;

    QString NewDir()
    {
        const QString d = scratch_.filePath(u"files_"_s + QString::number(++dirs_));
        QDir().mkpath(d);
        return d;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void reportedMeansCommitted_data() { AddTestSourceRows(scratch_.path()); }
    void reportedMeansCommitted();
    void folderDeletedMeanwhile_data() { AddTestSourceRows(scratch_.path()); }
    void folderDeletedMeanwhile();
    void connectionKilledMidImport_data()
    {
        AddTestSourceRows(scratch_.path(), TestSourceKinds::ServersOnly);
    }
    void connectionKilledMidImport();
    void reconnectFails();
    void tooLargeRefusedBeforeReading_data() { AddTestSourceRows(scratch_.path()); }
    void tooLargeRefusedBeforeReading();
};

// A document is reported stored only when another connection can already see it.
void tst_import_faults::reportedMeansCommitted()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    auto other = PrivateLink(source);
    xDocTarget t = fx.target(true);
    const QStringList paths = MakePdfs(NewDir(), 40);
    int seen = 0;
    const xBatchImportResult r = ImportFilesInBatches(
        t, paths, QString(), kTestFolder,
        [&](const QString &, int id) {
            seen += QueryValue(*other, u"select count(*) from doc where id="_s + QString::number(id)).toInt();
        },
        [](const QString &path, const QString &message) {
            qWarning("%s: %s", qPrintable(path), qPrintable(message));
        });
    QCOMPARE(r.ids.size(), 40);
    QCOMPARE(r.failed, 0);
    QCOMPARE(seen, 40);
}

// Another user deletes the target folder half-way: the files after it fail with a message naming the
// folder, and no document is left in no folder.
void tst_import_faults::folderDeletedMeanwhile()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    auto other = OpenExistingDatabase(source);
    xDocTarget t = fx.target(false);
    const QStringList paths = MakePdfs(NewDir(), 40);
    QStringList errors;
    const xBatchImportResult r = ImportFilesInBatches(
        t, paths, QString(), kTestFolder,
        [&](const QString &, int) {
            if (!errors.isEmpty() ||
                QueryValue(*other->Link(), u"select count(*) from folders"_s).toInt() == 0)
                return;
            DeleteFolderTree(*other, kTestFolder, true, {});
        },
        [&](const QString &, const QString &message) { errors.append(message); });
    QVERIFY(!r.ids.isEmpty()); // the first batch was stored before the folder went
    QCOMPARE(r.ids.size() + errors.size(), 40);
    QVERIFY(!errors.isEmpty());
    for (const QString &e : errors)
        QVERIFY2(e.contains(u"no longer exists"_s), qPrintable(e));
    // Every document left is in an existing folder; none is in no folder.
    QCOMPARE(fx.count(u"doc"_s), 0);
    QCOMPARE(fx.count(u"doc_refs"_s), 0);
    QCOMPARE(fx.count(u"referenc"_s), 0);
}

// The server drops the import's session after the first batch: the connection is made again once and
// every file is stored, each exactly once.
void tst_import_faults::connectionKilledMidImport()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    auto killer = PrivateLink(source);
    xDocTarget t = fx.target(false);
    const QStringList paths = MakePdfs(NewDir(), 70);
    bool killed = false;
    QStringList errors;
    const xBatchImportResult r = ImportFilesInBatches(
        t, paths, QString(), kTestFolder,
        [&](const QString &, int) {
            if (!killed) {
                killed = true;
                KillOtherSessions(*killer);
            }
        },
        [&](const QString &, const QString &message) { errors.append(message); });
    QVERIFY(killed);
    QVERIFY(r.reconnected);
    QVERIFY2(!r.stopped, qPrintable(r.stop_message));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(r.ids.size(), 70);
    QCOMPARE(QueryValue(*killer, u"select count(*) from doc"_s).toInt(), 70);
    QCOMPARE(QueryValue(*killer, u"select count(distinct id) from doc"_s).toInt(), 70);
    QCOMPARE(QueryValue(*killer, u"select count(*) from referenc"_s).toInt(), 70);
}

// When the connection cannot be made again, the import stops with one message saying how many files
// were stored (PostgreSQL: the database stops taking connections before the session is ended).
void tst_import_faults::reconnectFails()
{
    const QList<TestSource> sources = AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly);
    const auto pg = std::find_if(sources.begin(), sources.end(),
                                 [](const TestSource &s) { return s.name == u"postgresql"_s; });
    if (pg == sources.end())
        QSKIP("the PostgreSQL test server is not running");
    QVERIFY2(pg->error.isEmpty(), qPrintable(pg->error));
    StoreFixture fx(*pg);
    const QString db_name = QueryValue(fx.link(), u"select current_database()"_s).toString();
    // The administrator works from another database: a database cannot refuse connections to itself.
    QString admin_location = pg->location;
    admin_location.replace(u"Initial Catalog="_s + db_name, u"Initial Catalog=postgres"_s);
    auto admin = xDbLink::Server(admin_location);
    const QString sessions = u"select pid from pg_stat_activity where datname = '"_s + db_name + u'\'';
    xDocTarget t = fx.target(false);
    const QStringList paths = MakePdfs(NewDir(), 70);
    QStringList errors;
    bool killed = false;
    const xBatchImportResult r = ImportFilesInBatches(
        t, paths, QString(), kTestFolder,
        [&](const QString &, int) {
            if (killed)
                return;
            killed = true;
            admin->Exec(u"ALTER DATABASE "_s + db_name + u" ALLOW_CONNECTIONS false"_s);
            for (const QString &pid : QueryColumn(*admin, sessions))
                admin->Exec(u"select pg_terminate_backend("_s + pid + u')');
            QElapsedTimer waited;
            waited.start();
            while (!QueryColumn(*admin, sessions).isEmpty() && waited.elapsed() < 10000)
                QThread::msleep(20);
        },
        [&](const QString &, const QString &message) { errors.append(message); });
    admin->Exec(u"ALTER DATABASE "_s + db_name + u" ALLOW_CONNECTIONS true"_s);
    QVERIFY(killed);
    QVERIFY(r.stopped);
    const QString stored = QString::number(r.ids.size());
    QVERIFY(!r.ids.isEmpty());
    QVERIFY2(r.stop_message.contains(u"lost"_s) &&
                 r.stop_message.contains(stored + u" of 70 files were stored"_s),
             qPrintable(r.stop_message));
    QCOMPARE(QueryValue(*PrivateLink(*pg), u"select count(*) from doc"_s).toInt(), r.ids.size());
}

// A file larger than the engine holds is refused with its size and the limit, before it is read and
// before an identifier is taken (a sparse file: its size costs no disk and no memory).
void tst_import_faults::tooLargeRefusedBeforeReading()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    const qint64 limit = MaxDocumentBytes(fx.link());
    QVERIFY(limit > 1000000);
    QVERIFY(limit < (qint64(1) << 31));
    const QString path = NewDir() + u"/huge.pdf"_s;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(limit + 1));
    }
    xDocTarget t = fx.target(false);
    const int counter_before =
        QueryValue(fx.link(), u"select cntr_value from counters where cntr_name='documents_counter'"_s)
            .toInt();
    QElapsedTimer timer;
    timer.start();
    try {
        AddDocumentFromFile(t, path, QString(), kTestFolder);
        QFAIL("a file larger than the database holds was stored");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(u"too large"_s) && e.message().contains(ByteCountText(limit)),
                 qPrintable(e.message()));
    }
    QVERIFY2(timer.elapsed() < 5000, "the file was read before it was refused");
    QCOMPARE(fx.count(u"doc"_s), 0);
    QCOMPARE(QueryValue(fx.link(), u"select cntr_value from counters where cntr_name='documents_counter'"_s)
                 .toInt(),
             counter_before);
}

QTEST_MAIN(tst_import_faults)
#include "tst_import_faults.moc"
