// The desktop program's hidden run ("/AUTOMATION") as a process: with a database that cannot be opened
// (and a first start that would show the wizard) it shows no window, logs the error and exits non-zero.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_hidden_run : public QObject
{
    Q_OBJECT

private slots:
    void failureEndsWithoutWaiting();
};

void tst_hidden_run::failureEndsWithoutWaiting()
{
    QTemporaryDir home;
    const QString config = home.filePath(u"config/Marlquent"_s);
    QVERIFY(QDir().mkpath(config));
    // A database folder that holds no database (only the default folder is created on first use).
    const QString nowhere = home.filePath(u"no-database-here"_s);
    QVERIFY(QDir().mkpath(nowhere));
    {
        QFile f(config + u"/PVX.conf"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\ndb_type=1\ndb_path=" + nowhere.toUtf8() + "\n");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"FOLIOQUELL_LOG"_s, u"1"_s);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.start(qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/bin/folioquell"_s, {u"/automation"_s});
    const bool ended = p.waitForFinished(30000);
    if (!ended)
        p.kill();
    QVERIFY2(ended, "the hidden run waited on a window");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY(p.exitCode() != 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(u"no-database-here"_s), qPrintable(err));
    QFile log(home.filePath(u"pvx.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("PVX Exception:"));
}

QTEST_GUILESS_MAIN(tst_hidden_run)
#include "tst_hidden_run.moc"
