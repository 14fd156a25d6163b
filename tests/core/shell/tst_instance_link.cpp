// The link between a running Folioquell and later starts: one process claims it, a second cannot, files
// handed over arrive whole, a lock left by a process that is gone is taken over, other settings never meet.
#include "core/shell/instance_link.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;

class tst_InstanceLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(runtime_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }

    void secondClaimFails();
    void filesHandedOverArrive();
    void nobodyListening();
    void lockOfAnEndedProcessIsTakenOver();
    void otherSettingsNeverMeet();

private:
    QTemporaryDir runtime_;
    QString settings(const QString &name) const { return runtime_.filePath(name + u"/PVX.conf"_s); }
};

void tst_InstanceLink::secondClaimFails()
{
    xInstanceLink first(settings(u"a"_s));
    QVERIFY(first.Claim());
    QVERIFY(QFileInfo(xInstanceLink::SocketPath(settings(u"a"_s))).absolutePath() == runtime_.path());
    xInstanceLink second(settings(u"a"_s));
    QVERIFY(!second.Claim());
}

// The hand-over waits for the running one's answer while it serves its own event loop; here the second
// start runs on another thread, as it would in another process.
void tst_InstanceLink::filesHandedOverArrive()
{
    xInstanceLink running(settings(u"b"_s));
    QVERIFY(running.Claim());
    QSignalSpy handed(&running, &xInstanceLink::FilesHandedOver);
    const QStringList files{u"/home/u/Automation/offer.pdf"_s, u"/tmp/Tax 2024.pdf"_s, u"/tmp/c.pdf"_s};
    bool answered = false;
    std::thread later([&] {
        xInstanceLink start(settings(u"b"_s));
        answered = start.HandOver(files, 10000);
    });
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
    later.join();
    QVERIFY(answered);
    QCOMPARE(handed.first().first().toStringList(), files);

    // An empty hand-over only asks for the window.
    std::thread raise([&] { answered = xInstanceLink(settings(u"b"_s)).HandOver({}, 10000); });
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 2, 10000);
    raise.join();
    QVERIFY(answered);
    QVERIFY(handed.at(1).first().toStringList().isEmpty());
}

void tst_InstanceLink::nobodyListening()
{
    xInstanceLink start(settings(u"c"_s));
    QVERIFY(!start.HandOver({u"/tmp/a.pdf"_s}, 300));
}

// A run that was killed leaves its lock and socket behind: the next start takes them over.
void tst_InstanceLink::lockOfAnEndedProcessIsTakenOver()
{
    const QString socket = xInstanceLink::SocketPath(settings(u"d"_s));
    QFile lock(socket + u".lock"_s);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // QLockFile's own format: pid, program name, host name; no process has that pid.
    lock.write("4194303\nfolioquell\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QFile left(socket);
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();

    xInstanceLink next(settings(u"d"_s));
    QVERIFY(next.Claim());
    QSignalSpy handed(&next, &xInstanceLink::FilesHandedOver);
    bool answered = false;
    std::thread later([&] { answered = xInstanceLink(settings(u"d"_s)).HandOver({u"/tmp/x.pdf"_s}, 10000); });
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
    later.join();
    QVERIFY(answered);
}

void tst_InstanceLink::otherSettingsNeverMeet()
{
    QVERIFY(xInstanceLink::SocketPath(settings(u"e"_s)) != xInstanceLink::SocketPath(settings(u"f"_s)));
    xInstanceLink e(settings(u"e"_s));
    QVERIFY(e.Claim());
    xInstanceLink f(settings(u"f"_s));
    QVERIFY(f.Claim());
}

QTEST_GUILESS_MAIN(tst_InstanceLink)
#include "tst_instance_link.moc"
