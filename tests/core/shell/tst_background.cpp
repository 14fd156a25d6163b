// Tests of the background helper: the result and what the work posts reach the context's thread in order,
// nothing reaches a context destroyed meanwhile or abandoned, the work's exception comes back with the
// result, Cancel and Wait, and CallOnThreadOf from the work to the context's thread.
#include "core/shell/background.h"
#include "core/shell/errors.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;

class tst_background : public QObject
{
    Q_OBJECT

private slots:
    void resultOnContextThread();
    void nothingForContextGone_data();
    void nothingForContextGone();
    void errorComesBack();
    void cancelAndWait();
    void callOnThreadOfContext();
};

void tst_background::resultOnContextThread()
{
    QObject context;
    QThread *work_thread = nullptr;
    QStringList seen;
    bool done = false;
    // The work runs on its own thread. The result handler and every Post run later on the thread
    // of the given context.
    const xBackgroundTask task = RunInBackground(
        &context,
        [&work_thread, &seen](xBackgroundTask &t) {
            work_thread = QThread::currentThread();
            for (int i = 1; i <= 3; ++i)
                t.Post([i, &seen] {
                    QCOMPARE(QThread::currentThread(), qApp->thread());
                    seen.append(QString::number(i));
                });
            return 42;
        },
        [&](xTaskResult<int> &result) {
            QCOMPARE(QThread::currentThread(), qApp->thread());
            seen.append(QString::number(result.Take()));
            done = true;
        });
    QVERIFY(task.Valid());
    // The handler is only queued; it cannot run before the event loop turns.
    QVERIFY(!done); // never delivered before the event loop runs
    // QTRY_VERIFY runs the event loop until done becomes true or the timeout ends.
    QTRY_VERIFY(done);
    QVERIFY(work_thread && work_thread != qApp->thread());
    // What was posted comes first, in order, then the result.
    QCOMPARE(seen, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"42"_s}));
    QVERIFY(task.Wait(5000));
    QVERIFY(!task.Running());
}

void tst_background::nothingForContextGone_data()
{
    QTest::addColumn<bool>("abandon");
    QTest::newRow("context destroyed") << false;
    QTest::newRow("abandoned") << true;
}

void tst_background::nothingForContextGone()
{
    QFETCH(bool, abandon);
    // The context is held in a unique_ptr so that it can be destroyed while the work still runs.
    auto context = std::make_unique<QObject>();
    QSemaphore go;
    std::atomic<int> delivered{0};
    xBackgroundTask task = RunInBackground(
        context.get(),
        [&go, &delivered](xBackgroundTask &t) {
            // The work blocks until the context is gone or the task abandoned, so both the post
            // and the result come afterwards.
            go.acquire();
            t.Post([&delivered] { ++delivered; });
            return 1;
        },
        [&delivered](xTaskResult<int> &) { ++delivered; });
    if (abandon)
        task.Abandon();
    else
        context.reset();
    go.release();
    QVERIFY(task.Wait(5000));
    // Events are processed and a short wait follows, so any delivery still queued would have had
    // its chance to run.
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QCOMPARE(delivered.load(), 0);
}

void tst_background::errorComesBack()
{
    QObject context;
    QString message;
    bool failed = false;
    // The work throws; Failed() reports it, and Take() rethrows the same error on the context's
    // thread.
    RunInBackground(
        &context, []() -> QString { throw xError(u"the disk is gone"_s); },
        [&](xTaskResult<QString> &result) {
            failed = result.Failed();
            try {
                result.Take();
            } catch (const xError &e) {
                message = e.message();
            }
        });
    QTRY_COMPARE(message, u"the disk is gone"_s);
    QVERIFY(failed);
}

void tst_background::cancelAndWait()
{
    QSemaphore started;
    xBackgroundTask task = StartInBackground([&started](xBackgroundTask &t) {
        started.release();
        // Cancellation is cooperative: the work polls Cancelled() and ends by itself.
        while (!t.Cancelled())
            QThread::msleep(1);
    });
    QVERIFY(started.tryAcquire(1, 5000));
    QVERIFY(task.Running());
    // A 20 ms wait returns false while the work is still looping.
    QVERIFY(!task.Wait(20));
    task.Cancel();
    QVERIFY(task.Wait(5000));
    QVERIFY(!task.Running());
    // A default-constructed task has no work, so Wait returns true at once.
    QVERIFY(xBackgroundTask().Wait()); // no work: nothing to wait for
}

void tst_background::callOnThreadOfContext()
{
    QObject context;
    QThread *ran_on = nullptr;
    QString error;
    int value = 0;
    bool done = false;
    RunInBackground(
        &context,
        [&] {
            // Called from the work thread, the lambda runs on the context's thread and its value
            // is returned to the work.
            value = CallOnThreadOf(&context, [&ran_on] {
                ran_on = QThread::currentThread();
                return 7;
            });
            try {
                // An error thrown on the context's thread is rethrown in the work that made the
                // call.
                CallOnThreadOf(&context, [] { throw xError(u"refused"_s); });
            } catch (const xError &e) {
                error = e.message();
            }
        },
        [&done](xTaskResult<void> &result) {
            // Take() would rethrow any error from the work here.
            result.Take();
            done = true;
        });
    QTRY_VERIFY(done);
    QCOMPARE(ran_on, qApp->thread());
    QCOMPARE(value, 7);
    QCOMPARE(error, u"refused"_s);
    // On the context's own thread the call is made at once.
    QCOMPARE(CallOnThreadOf(&context, [] { return 3; }), 3);
}

QTEST_GUILESS_MAIN(tst_background)
#include "tst_background.moc"
