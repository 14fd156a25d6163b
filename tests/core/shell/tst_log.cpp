// Tests of the diagnostic log: off by default, "pvx.log" in the current folder created at the first line,
// one line feed per message and no time stamp.
#include "core/shell/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_Log : public QObject
{
    Q_OBJECT

private slots:
    void logging();
    void ownerOnlyAndNoLinks();
};

void tst_Log::logging()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString old_cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString log = dir.filePath(QStringLiteral("pvx.log"));

    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("left from an earlier run\n");
    }

    qunsetenv("FOLIOQUELL_LOG");
    InitLogFromEnvironment();
    QVERIFY(!LogEnabled());
    LogLine(QStringLiteral("not written"));
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("left from an earlier run\n"));
    }

    qputenv("FOLIOQUELL_LOG", "1");
    InitLogFromEnvironment();
    QVERIFY(LogEnabled());
    LogLine(QStringLiteral("wait_f form created"));
    LogLine(QStringLiteral("PVX Exception:"));
    SetLogEnabled(false);
    LogLine(QStringLiteral("switched off"));
    SetLogEnabled(true);
    LogLine(QStringLiteral("again"));

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("wait_f form created\nPVX Exception:\nagain\n"));
    SetLogEnabled(false);
    QVERIFY(QDir::setCurrent(old_cwd));
}

// The log is the owner's alone, also when an earlier run left it readable to others, and a symbolic
// link (or anything but a plain file) under its name is never written through.
void tst_Log::ownerOnlyAndNoLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString old_cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString log = dir.filePath(QStringLiteral("pvx.log"));
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old\n");
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    SetLogEnabled(true);
    CloseLog();
    LogLine(QStringLiteral("one"));
    CloseLog();
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(log).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("one\n"));
    }

    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious\n");
    }
    QVERIFY(QFile::remove(log));
    QVERIFY(QFile::link(victim, log));
    LogLine(QStringLiteral("through the link"));
    CloseLog();
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious\n"));
    }
    QVERIFY(QFile::remove(log));
    QVERIFY(QDir().mkdir(log)); // a folder under the name: nothing to write into, no error
    LogLine(QStringLiteral("into a folder"));
    SetLogEnabled(false);
    CloseLog();
    QVERIFY(QDir::setCurrent(old_cwd));
}

QTEST_GUILESS_MAIN(tst_Log)
#include "tst_log.moc"
