// Tests of the identifier counters: consecutive values, independent counters, failure results and
// two connections taking identifiers at the same time.
// needs: servers
#include "core/db/counters.h"
#include "core/db/pvx_dataset.h"
#include "support/db_test_util.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>

using namespace Qt::StringLiterals;

// Each test with a _data slot runs once per data source row from AddTestSourceRows, which is given
// the path of scratch_; QTemporaryDir removes that directory when the test object is destroyed.
class tst_counters : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    // Test mode points QStandardPaths at separate test locations, so the runs leave the user's own
    // folders alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void consecutiveAndIndependent_data() { AddTestSourceRows(scratch_.path()); }
    void consecutiveAndIndependent();
    void failureGivesMinusOneLocally_data() { AddTestSourceRows(scratch_.path()); }
    void failureGivesMinusOneLocally();
    void concurrentTakersNeverShare_data() { AddTestSourceRows(scratch_.path()); }
    void concurrentTakersNeverShare();
};

// Traced: a new database's counters start at 1, so three folder takes and three document takes,
// interleaved, give 1, 2, 3 each, and the stored cntr_value is then 4, the next identifier to hand
// out.
void tst_counters::consecutiveAndIndependent()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    xPVXDataSet folders(source.db_type), documents(source.db_type);
    for (xPVXDataSet *ds : {&folders, &documents}) {
        ds->SetConnection(SharedLink(source));
        ds->SetSQL(u"select * from counters"_s);
    }
    QCOMPARE(NextFolderId(folders), 1);
    QCOMPARE(NextDocumentId(documents), 1);
    QCOMPARE(NextDocumentId(documents), 2);
    QCOMPARE(NextFolderId(folders), 2); // documents taken in between do not matter
    QCOMPARE(NextDocumentId(documents), 3);
    QCOMPARE(NextFolderId(folders), 3);
    QVERIFY(!folders.Active()); // closed between calls
    auto link = PrivateLink(source);
    QCOMPARE(
        QueryValue(*link, u"select cntr_value from counters where cntr_name = 'folders_counter'"_s).toInt(),
        4);
    QCOMPARE(
        QueryValue(*link, u"select cntr_value from counters where cntr_name = 'documents_counter'"_s).toInt(),
        4);
}

// Reading a table that does not exist makes the take fail: Local sources report -1, the others
// throw xError, and in both cases the dataset ends closed.
void tst_counters::failureGivesMinusOneLocally()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    xPVXDataSet ds(source.db_type);
    ds.SetConnection(SharedLink(source));
    ds.SetSQL(u"select * from no_counters_here"_s);
    if (source.db_type == DataSourceType::Local)
        QCOMPARE(NextFolderId(ds), -1);
    else
        QVERIFY_THROWS_EXCEPTION(xError, NextFolderId(ds));
    QVERIFY(!ds.Active());
    QCOMPARE(ds.Connection()->Depth(), 0); // nothing left half done
}

// Two threads, each with its own link, take thirty document identifiers at once; sorted together
// they must be exactly 1 to 60.
void tst_counters::concurrentTakersNeverShare()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    constexpr int kPerThread = 30;
    QList<int> taken[2];
    QString errors[2];
    QList<QThread *> threads;
    for (int t = 0; t < 2; ++t) {
        // Capture is by reference, but each thread writes only its own taken[t] and errors[t], so
        // the two never touch the same list.
        threads.append(QThread::create([&, t] {
            try {
                xPVXDataSet ds(source.db_type); // each thread is another user with its own connection
                ds.SetConnection(PrivateLink(source));
                ds.SetSQL(u"select * from counters"_s);
                for (int i = 0; i < kPerThread; ++i)
                    taken[t].append(NextDocumentId(ds));
            } catch (const xError &e) {
                // The exception is kept for the main thread, since one escaping the thread
                // function would end the program instead of failing the test.
                errors[t] = e.message();
            }
        }));
    }
    // All threads start before any wait so their takes overlap.
    for (QThread *th : threads)
        th->start();
    for (QThread *th : threads) {
        // Threads from QThread::create have no parent, so each is deleted once it has finished
        // within the two minutes.
        QVERIFY(th->wait(120000));
        delete th;
    }
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
    QList<int> all = taken[0] + taken[1];
    std::sort(all.begin(), all.end());
    QList<int> expected;
    for (int i = 1; i <= 2 * kPerThread; ++i)
        expected.append(i);
    QCOMPARE(all, expected); // no -1, no identifier twice, none skipped
}

QTEST_GUILESS_MAIN(tst_counters)
#include "tst_counters.moc"
