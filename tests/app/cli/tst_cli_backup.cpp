// Tests of folioquell-cli backup, backups and restore run as a process: a local round trip, the listing,
// a restore refused without --yes and no terminal, a damaged backup, and a local database moved onto each
// test server and back through backup and restore; the database of the Windows program converted by
// migrate, and its backup cabinet restored, both commands extracting the documents' texts before they end.
// needs: servers
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "core/db/db_link.h"
#include "core/search/text_store.h"
#include "support/cli_process.h"
#include "support/test_sources.h"
#include "support/windows_db_fixture.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

class tst_cli_backup : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;

    CliResult Run(const QStringList &args) { return RunCliProcess(home_, args); }
    QString Path(const QString &name) const { return home_.filePath(name); }

    // A local database with a folder holding one imported file.
    void MakeLocal(const QString &dir)
    {
        QVERIFY(Run({u"--local"_s, dir, u"create-db"_s}).status == 0);
        QCOMPARE(Run({u"--local"_s, dir, u"mkdir"_s, u"0"_s, u"Letters"_s}).out.trimmed(), u"1"_s);
        QFile file(Path(u"letter.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Dear reader,\n");
        file.close();
        const CliResult r = Run({u"--local"_s, dir, u"import"_s, u"--folder"_s, u"1"_s, file.fileName()});
        QVERIFY2(r.status == 0, qPrintable(r.err));
    }
    // Whether every document of the local database has the text it would get now (the command that stored
    // them extracted it).
    static bool TextsMade(const QString &dir)
    {
        const std::shared_ptr<xDbLink> link = xDbLink::Private(DataSourceType::Local, dir);
        return PendingTextWork(*link, ExtractedContentKinds(), false).isEmpty();
    }
    QString Tree(const QStringList &where)
    {
        const CliResult r = Run(where + QStringList{u"tree"_s});
        return r.status == 0 ? r.out.section(u'\n', 1) : u"error: "_s + r.err; // without the root's caption
    }

private slots:
    void localRoundTrip();
    void listing();
    void restoreNeedsConfirmation();
    void damagedBackup();
    void moveOntoServerAndBack_data();
    void moveOntoServerAndBack();
    void migrateWindowsDatabase();
    void progressOnATerminal();
};

void tst_cli_backup::localRoundTrip()
{
    const QString db = Path(u"round"_s);
    MakeLocal(db);
    const QString before = Tree({u"--local"_s, db});

    CliResult r = Run({u"--local"_s, db, u"backup"_s, Path(u"backups"_s)});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QString cabinet = r.out.trimmed();
    QVERIFY2(QFileInfo(cabinet).isFile(), qPrintable(cabinet));
    QCOMPARE(QFileInfo(cabinet).absolutePath(), QDir(Path(u"backups"_s)).absolutePath());
    QVERIFY(QFileInfo(cabinet).fileName().startsWith(u"pvx_db"_s));

    QVERIFY(Run({u"--local"_s, db, u"mkdir"_s, u"0"_s, u"Later"_s}).status == 0);
    QVERIFY(Tree({u"--local"_s, db}) != before);

    r = Run({u"--local"_s, db, u"restore"_s, u"--yes"_s, cabinet});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"(1 documents, 1 folders)"_s), qPrintable(r.out));
    QCOMPARE(Tree({u"--local"_s, db}), before);
    QCOMPARE(QDir(db).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"pvx.sqlite"_s});
}

void tst_cli_backup::listing()
{
    const QString folder = Path(u"listing"_s);
    QDir().mkpath(folder);
    for (const QString &name : {u"pvx_db20050131140509.cab"_s, u"pvx_db_old.cab"_s, u"readme.txt"_s}) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    CliResult r = Run({u"backups"_s, folder});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, u"2005-01-31\t14:05:09\tpvx_db20050131140509.cab\t5\n\t\tpvx_db_old.cab\t5\n"_s);

    QDir().mkpath(Path(u"empty"_s));
    r = Run({u"backups"_s, Path(u"empty"_s)});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());

    r = Run({u"backups"_s, Path(u"missing"_s)});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(u"There is no folder"_s), qPrintable(r.err));
}

void tst_cli_backup::restoreNeedsConfirmation()
{
    const QString db = Path(u"confirm"_s);
    MakeLocal(db);
    const QString cabinet = Run({u"--local"_s, db, u"backup"_s, Path(u"confirm_backups"_s)}).out.trimmed();
    QVERIFY(Run({u"--local"_s, db, u"mkdir"_s, u"0"_s, u"Later"_s}).status == 0);
    const QString before = Tree({u"--local"_s, db});

    // No terminal to ask on (the test's standard input is not one): nothing happens without --yes.
    const CliResult r = Run({u"--local"_s, db, u"restore"_s, cabinet});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(u"--yes"_s), qPrintable(r.err));
    QCOMPARE(Tree({u"--local"_s, db}), before);
}

void tst_cli_backup::damagedBackup()
{
    const QString db = Path(u"damaged"_s);
    MakeLocal(db);
    const QString before = Tree({u"--local"_s, db});
    const QString bad = Path(u"pvx_db20200101000000.cab"_s);
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MSCF but nothing after it");
    f.close();
    const CliResult r = Run({u"--local"_s, db, u"restore"_s, u"--yes"_s, bad});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(u"cannot be read"_s), qPrintable(r.err));
    QCOMPARE(Tree({u"--local"_s, db}), before);
}

void tst_cli_backup::moveOntoServerAndBack_data()
{
    AddTestSourceRows(home_.path(), TestSourceKinds::ServersOnly);
}

void tst_cli_backup::moveOntoServerAndBack()
{
    FQ_FETCH_SOURCE(source);
    const QString db = Path(u"move_"_s + source.name);
    MakeLocal(db);
    const QString local_tree = Tree({u"--local"_s, db});
    const QString cabinet = Run({u"--local"_s, db, u"backup"_s, Path(u"move_backups"_s)}).out.trimmed();
    QVERIFY(QFileInfo(cabinet).isFile());

    // Onto the server's new, empty database.
    CliResult r = Run({u"--connect"_s, source.location, u"restore"_s, u"--yes"_s, cabinet});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(!r.out.contains(u"Password="_s + source.location.section(u"Password="_s, 1)), "password shown");
    QCOMPARE(Tree({u"--connect"_s, source.location}), local_tree);
    r = Run({u"--connect"_s, source.location, u"info"_s});
    QVERIFY2(r.out.contains(u"Total Documents: 1"_s), qPrintable(r.out + r.err));

    // A change on the server travels back into a new local database.
    QVERIFY(Run({u"--connect"_s, source.location, u"mkdir"_s, u"1"_s, u"Filed"_s}).status == 0);
    const QString server_tree = Tree({u"--connect"_s, source.location});
    r = Run({u"--connect"_s, source.location, u"backup"_s, Path(u"back_backups_"_s + source.name)});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QString back = Path(u"back_"_s + source.name);
    r = Run({u"--local"_s, back, u"restore"_s, u"--yes"_s, r.out.trimmed()});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(Tree({u"--local"_s, back}), server_tree);
}

void tst_cli_backup::migrateWindowsDatabase()
{
    // The folder of the Windows program becomes the folder of a database here too.
    const QString win = Path(u"windows"_s), files = Path(u"windows-files"_s);
    QDir().mkpath(win);
    QDir().mkpath(files);
    fq_test::WriteWindowsDatabase(win, fq_test::WindowsDatabaseContents(files), 7);
    CliResult r = Run({u"--local"_s, win, u"migrate"_s, win});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"5 document(s)"_s), qPrintable(r.out));
    QVERIFY2(r.out.contains(u"doc_refs: 5 copied, 1 deleted in the Windows program left out"_s),
             qPrintable(r.out));
    const QString tree = Tree({u"--local"_s, win});
    QVERIFY2(tree.contains(u"Letters"_s) && tree.contains(u"Scans"_s), qPrintable(tree));
    QVERIFY(TextsMade(win));
    r = Run({u"--local"_s, win, u"ls"_s, u"3"_s});
    QVERIFY2(r.out.contains(u"Photo"_s) && r.out.contains(u"Long text"_s), qPrintable(r.out));

    // Now it holds a database: replacing it is asked for.
    r = Run({u"--local"_s, win, u"migrate"_s, win});
    QVERIFY(r.status != 0);
    QVERIFY2(r.err.contains(u"confirm with --yes"_s), qPrintable(r.err));
    QVERIFY(Run({u"--local"_s, win, u"migrate"_s, u"--yes"_s, win}).status == 0);

    // Its backup cabinet restores into another database.
    FQ_REQUIRE_SERVICE(!QStandardPaths::findExecutable(u"gcab"_s).isEmpty(), "gcab");
    const QString cabinet = Path(u"pvx_db20050131140509.cab"_s);
    QProcess gcab;
    gcab.setWorkingDirectory(win);
    QStringList members;
    for (const QString &f : QDir(win).entryList(QDir::Files))
        if (!f.endsWith(u".sqlite"_s))
            members.append(f);
    gcab.start(u"gcab"_s, QStringList{u"-c"_s, u"-z"_s, cabinet} + members);
    QVERIFY(gcab.waitForFinished(60000) && gcab.exitCode() == 0);
    const QString other = Path(u"restored"_s);
    MakeLocal(other);
    r = Run({u"--local"_s, other, u"restore"_s, u"--yes"_s, cabinet});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"It was a backup of the Windows program"_s), qPrintable(r.out));
    QCOMPARE(Tree({u"--local"_s, other}), tree);
    QVERIFY(TextsMade(other)); // the restore extracted the texts the cabinet did not hold
}

void tst_cli_backup::progressOnATerminal()
{
    // On a terminal (script gives the command one) backup and restore print a line of progress that they
    // rewrite in place; the cabinet's path is printed as without one.
    const QString script = QStandardPaths::findExecutable(u"script"_s);
    FQ_REQUIRE_SERVICE(!script.isEmpty(), "script (util-linux)");
    const QString db = Path(u"terminal"_s);
    MakeLocal(db);
    const QString cli = qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/bin/folioquell-cli"_s;
    auto on_terminal = [&](const QString &command) {
        QProcess p;
        p.setProcessEnvironment(CliEnvironment(home_));
        p.start(script, {u"-q"_s, u"-e"_s, u"-c"_s, command, u"/dev/null"_s});
        p.waitForFinished(60000);
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    };
    const QString backups = Path(u"terminal-backups"_s);
    auto [status, out] = on_terminal(u"'%1' --local '%2' backup '%3'"_s.arg(cli, db, backups));
    QCOMPARE(status, 0);
    QVERIFY2(out.contains(u"\rWriting the backup... "_s) && out.contains(u" of "_s), qPrintable(out));
    QVERIFY2(out.contains(u"\rChecking the backup... "_s), qPrintable(out));
    const QString cabinet = QDir(backups).filePath(QDir(backups).entryList({u"pvx_db*.cab"_s}).value(0));
    QVERIFY2(out.contains(cabinet), qPrintable(out));
    std::tie(status, out) = on_terminal(u"'%1' --local '%2' restore --yes '%3'"_s.arg(cli, db, cabinet));
    QCOMPARE(status, 0);
    QVERIFY2(out.contains(u"\rReading the backup... "_s), qPrintable(out));
}

QTEST_GUILESS_MAIN(tst_cli_backup)
#include "tst_cli_backup.moc"
