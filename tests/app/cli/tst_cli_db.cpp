// Tests of folioquell-cli's database commands run as a process: create-db, info, the settings'
// default database, and errors.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/cli_process.h"

using namespace Qt::StringLiterals;

// Every slot runs folioquell-cli as its own process through RunCliProcess with home_, and home_ is
// shared by all slots, so each slot that makes a database picks a folder name of its own.
// defaultDatabaseFromSettings expects the default data and config folders under home_ as well.
class tst_cli_db : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;

    using Result = CliResult;
    // The result carries the exit status and the text printed on standard output (out) and
    // standard error (err).
    Result Run(const QStringList &args) { return RunCliProcess(home_, args); }

private slots:
    void versionAndHelp();
    void createAndInfoLocal();
    void createKeepsExistingWithoutForce();
    void defaultDatabaseFromSettings();
    void errors_data();
    void errors();
};

void tst_cli_db::versionAndHelp()
{
    Result r = Run({u"--version"_s});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.startsWith(u"folioquell-cli "_s), qPrintable(r.out));
    r = Run({u"--help"_s});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.contains(u"create-db"_s));
    QVERIFY(r.out.contains(u"--connect"_s));
}

void tst_cli_db::createAndInfoLocal()
{
    const QString dir = home_.filePath(u"db one"_s);
    // The folder name holds a space, so the path has to reach the command as one argument.
    Result r = Run({u"--local"_s, dir, u"create-db"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(QFileInfo::exists(QDir(dir).filePath(u"pvx.sqlite"_s)));

    // Here --local comes after the command name, so the option is also accepted in that position.
    r = Run({u"info"_s, u"--local"_s, dir});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // SkipEmptyParts drops the empty piece after the final newline, so exactly four lines remain:
    // location, size, documents and folders.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], u"Database location: "_s + dir);
    // The exact size of a new database is not pinned; the line only has to show a positive whole
    // number of bytes with no leading zero.
    QVERIFY2(QRegularExpression(u"^Database size: [1-9][0-9]* bytes$"_s).match(lines[1]).hasMatch(),
             qPrintable(lines[1]));
    QCOMPARE(lines[2], u"Total Documents: 0"_s);
    QCOMPARE(lines[3], u"Total Folders: 0"_s);
}

void tst_cli_db::createKeepsExistingWithoutForce()
{
    const QString dir = home_.filePath(u"kept"_s);
    QCOMPARE(Run({u"--local"_s, dir, u"create-db"_s}).status, 0);
    // One folder under the root (0) gives the refusal below its "1 folders" count.
    Result r = Run({u"--local"_s, dir, u"mkdir"_s, u"0"_s, u"Letters"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    // A location that holds a database is refused and left as it is.
    r = Run({u"--local"_s, dir, u"create-db"_s});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(u"already holds a document database (0 documents, 1 folders)"_s),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(u"--force"_s), qPrintable(r.err));
    // A refused create-db prints nothing on standard output; the refusal is on standard error
    // only.
    QVERIFY(r.out.isEmpty());
    r = Run({u"--local"_s, dir, u"info"_s});
    QVERIFY2(r.out.contains(u"Total Folders: 1"_s), qPrintable(r.out));

    // --force replaces it.
    r = Run({u"--local"_s, dir, u"create-db"_s, u"--force"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    r = Run({u"--local"_s, dir, u"info"_s});
    QVERIFY2(r.out.contains(u"Total Folders: 0"_s), qPrintable(r.out));

    QVERIFY(Run({u"create-db"_s, u"--help"_s}).out.contains(u"--force"_s));
}

void tst_cli_db::defaultDatabaseFromSettings()
{
    // No settings file: the user data folder, where the first use makes the database.
    Result r = Run({u"info"_s});
    // With no settings file, info must both name the default data folder and create pvx.sqlite
    // there on its first use.
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QString data = home_.filePath(u"data/Marlquent/Folioquell"_s);
    QVERIFY2(r.out.contains(u"Database location: "_s + data), qPrintable(r.out));
    QVERIFY(QFileInfo::exists(data + u"/pvx.sqlite"_s));

    // A settings file naming a folder.
    const QString dir = home_.filePath(u"from_settings"_s);
    QVERIFY(Run({u"--local"_s, dir, u"create-db"_s}).status == 0);
    QDir().mkpath(home_.filePath(u"config/Marlquent"_s));
    QFile conf(home_.filePath(u"config/Marlquent/PVX.conf"_s));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The settings file gives db_type=1 together with db_path; the next info, run without --local,
    // must report that folder.
    conf.write("[General]\ndb_type=1\ndb_path=" + dir.toUtf8() + "\n");
    conf.close();
    r = Run({u"info"_s});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // The trailing newline makes the match exact, so a longer path that merely starts with dir
    // would fail.
    QVERIFY2(r.out.contains(u"Database location: "_s + dir + u'\n'), qPrintable(r.out));
}

void tst_cli_db::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Each row gives the arguments and a text the error output must contain, compared without
    // regard to case.
    QTest::newRow("no command") << QStringList{} << u"no command"_s;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s} << u"unknown command"_s;
    QTest::newRow("both locations") << QStringList{u"--local"_s, u"/tmp"_s, u"--connect"_s, u"x"_s, u"info"_s}
                                    << u"together"_s;
    QTest::newRow("no database in folder")
        << QStringList{u"--local"_s, u"/nonexistent/fq"_s, u"info"_s} << u"no document database"_s;
    // The message is empty because QString::contains is true for an empty string, so this row
    // checks only the nonzero status and that the password is not echoed.
    QTest::newRow("bad connection string")
        << QStringList{u"--connect"_s, u"Provider=Nothing;Password=s3cret"_s, u"info"_s} << QString();
}

void tst_cli_db::errors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = Run(args);
    QVERIFY(r.status > 0);
    QVERIFY2(r.err.contains(message, Qt::CaseInsensitive), qPrintable(r.err));
    // Only the bad connection string row contains s3cret, but the check is cheap enough to run on
    // every row.
    QVERIFY(!r.err.contains(u"s3cret"_s));
}

QTEST_GUILESS_MAIN(tst_cli_db)
#include "tst_cli_db.moc"
