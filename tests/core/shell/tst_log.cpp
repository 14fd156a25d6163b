// Tests of the diagnostic log: off by default, "pvx.log" in the current folder created at the first line,
// one line feed per message and no time stamp.
#include "core/shell/log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_Log : public QObject
{
    Q_OBJECT

private slots:
    void logging();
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

QTEST_GUILESS_MAIN(tst_Log)
#include "tst_log.moc"
