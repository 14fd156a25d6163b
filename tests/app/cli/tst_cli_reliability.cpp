// folioquell-cli meeting bad inputs and other programs, run as processes: files that cannot be imported
// say why, names that are not UTF-8 import, an incomplete JPEG warns, terminal control characters in
// names are shown escaped, a damaged compressed row names its cause, and four imports at once on one
// local database all succeed with unique identifiers.
#include "support/cli_process.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class tst_cli_reliability : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;
    QString db_;
    QString folder_;

    CliResult Run(const QStringList &args)
    {
        return RunCliProcess(home_, QStringList{u"--local"_s, db_} + args);
    }

    QString WriteFile(const QByteArray &raw_name, const QByteArray &bytes)
    {
        const QByteArray path = QFile::encodeName(home_.path()) + '/' + raw_name;
        FILE *f = fopen(path.constData(), "wb");
        if (!f || fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()))
            qFatal("cannot write %s", path.constData());
        fclose(f);
        return QFile::decodeName(path);
    }

private slots:
    void initTestCase();
    void badInputs_data();
    void badInputs();
    void controlCharactersEscaped();
    void damagedCompressedRow();
    void fourImportsAtOnce();
    void readOnlyDatabase_data();
    void readOnlyDatabase();
};

void tst_cli_reliability::initTestCase()
{
    db_ = home_.filePath(u"db"_s);
    QCOMPARE(Run({u"create-db"_s}).status, 0);
    const CliResult r = Run({u"mkdir"_s, u"0"_s, u"Inbox"_s});
    QCOMPARE(r.status, 0);
    folder_ = r.out.trimmed();
}

void tst_cli_reliability::badInputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");  // what stderr must say
    QTest::addColumn<QString>("name"); // the stored document's name, when one is stored
    QTest::newRow("named pipe") << u"fifo"_s << 1 << u"named pipe (FIFO)"_s << QString();
    QTest::newRow("folder") << u"dir"_s << 1 << u"is a folder, not a file"_s << QString();
    QTest::newRow("link loop") << u"loop"_s << 1 << u"symbolic link loop"_s << QString();
    QTest::newRow("missing") << u"missing"_s << 1 << u"No such file or directory"_s << QString();
    QTest::newRow("latin-1 name") << u"latin1"_s << 0 << QString() << u"café"_s;
    QTest::newRow("incomplete jpeg") << u"cut_jpeg"_s << 0 << u"warning: The picture is incomplete"_s
                                     << u"cut"_s;
}

// Each bad input: a clear error and nothing stored, or the document stored (with a warning where due).
void tst_cli_reliability::badInputs()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QString, name);
    QString path = home_.filePath(kind);
    if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"dir"_s) {
        QVERIFY(QDir().mkpath(path + u".pdf"_s));
        path += u".pdf"_s;
    } else if (kind == u"loop"_s) {
        QVERIFY(QFile::link(path + u"_b.pdf"_s, path + u"_a.pdf"_s));
        QVERIFY(QFile::link(path + u"_a.pdf"_s, path + u"_b.pdf"_s));
        path += u"_a.pdf"_s;
    } else if (kind == u"latin1"_s) {
        path = WriteFile("caf\xe9.pdf", "%PDF-1.4\n%%EOF\n");
        QVERIFY(path.contains(QChar::ReplacementCharacter)); // what a program gets for such a name
    } else if (kind == u"cut_jpeg"_s) {
        QImage img(200, 150, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        const QString whole = home_.filePath(u"whole.jpg"_s);
        QVERIFY(img.save(whole, "JPEG"));
        QFile f(whole);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        path = WriteFile("cut.jpg", bytes.left(bytes.size() * 2 / 3));
    }
    const CliResult r = Run({u"import"_s, u"--folder"_s, folder_, path});
    QVERIFY2(r.status == status, qPrintable(r.err));
    if (!err.isEmpty())
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    if (name.isEmpty()) {
        QCOMPARE(r.out, QString());
        return;
    }
    const QString id = r.out.trimmed();
    QVERIFY(!id.isEmpty());
    const CliResult show = Run({u"show"_s, id});
    QVERIFY2(show.out.contains(u"doc_name: "_s + name + u'\n'), qPrintable(show.out));
}

// Names holding terminal control characters are printed escaped by tree and ls, never raw.
void tst_cli_reliability::controlCharactersEscaped()
{
    CliResult r = Run({u"mkdir"_s, u"0"_s, u"red\x1b[31mtext"_s});
    QCOMPARE(r.status, 0);
    const QString file = WriteFile("title\x1b]0;owned\x07\xc2\x9b.pdf", "%PDF-1.4\n%%EOF\n");
    r = Run({u"import"_s, u"--folder"_s, folder_, file});
    QCOMPARE(r.status, 0);
    r = Run({u"tree"_s});
    QVERIFY2(r.out.contains(u"red\\x1b[31mtext"_s), qPrintable(r.out));
    QVERIFY(!r.out.contains(QChar(0x1b)));
    r = Run({u"ls"_s, folder_});
    QVERIFY2(r.out.contains(u"title\\x1b]0;owned\\x07\\x9b\t"_s), qPrintable(r.out));
    for (const QChar c : r.out)
        QVERIFY(c == u'\t' || c == u'\n' ||
                (c.unicode() >= 0x20 && !(c.unicode() >= 0x7f && c.unicode() <= 0x9f)));
}

// A compressed row whose content is not bzip2: the library's error name, with the document and its meaning.
void tst_cli_reliability::damagedCompressedRow()
{
    const QString file = WriteFile("damaged.pdf", "%PDF-1.4\n%%EOF\n");
    CliResult r = Run({u"import"_s, u"--folder"_s, folder_, u"--no-compress"_s, file});
    QCOMPARE(r.status, 0);
    const QString id = r.out.trimmed();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"damage"_s);
        db.setDatabaseName(db_ + u"/pvx.sqlite"_s);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(u"update doc set compressed=1 where id="_s + id));
    }
    QSqlDatabase::removeDatabase(u"damage"_s);
    r = Run({u"export"_s, id, home_.filePath(u"out.pdf"_s)});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(u"document "_s + id) && r.err.contains(u"BZ_DATA_ERROR_MAGIC"_s) &&
                 r.err.contains(u"not bzip2 data"_s),
             qPrintable(r.err));
}

// Four import processes of 200 files each on one local database: every file stored, identifiers unique.
void tst_cli_reliability::fourImportsAtOnce()
{
    QTemporaryDir files;
    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        const QString p = files.filePath(u"f%1.pdf"_s.arg(i));
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%%EOF\n");
        paths.append(p);
    }
    const int before = Run({u"info"_s}).status;
    QCOMPARE(before, 0);
    QList<QProcess *> procs;
    for (int i = 0; i < 4; ++i) {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home_.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home_.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home_.filePath(u"data"_s));
        p->setProcessEnvironment(env);
        p->start(qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/bin/folioquell-cli"_s,
                 QStringList{u"--local"_s, db_, u"import"_s, u"--folder"_s, folder_} + paths);
        procs.append(p);
    }
    QSet<QString> ids;
    for (QProcess *p : procs) {
        QVERIFY(p->waitForFinished(300000));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err));
        const QStringList lines =
            QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 200);
        for (const QString &l : lines)
            ids.insert(l);
    }
    QCOMPARE(ids.size(), 800);
}

void tst_cli_reliability::readOnlyDatabase_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("current") << false;
    QTest::newRow("made by an older program") << true;
}

// A database the user may only read (here: a folder and file of another user, without WAL side files) is
// listed, and a change is refused with a message saying the database is read-only. One made by an older
// program (without the schema's version and the program's later additions) is read as it is.
void tst_cli_reliability::readOnlyDatabase()
{
    QFETCH(bool, older);
    QTemporaryDir place;
    const QString db = place.filePath(u"ro"_s);
    QCOMPARE(RunCliProcess(home_, {u"--local"_s, db, u"create-db"_s}).status, 0);
    QCOMPARE(RunCliProcess(home_, {u"--local"_s, db, u"mkdir"_s, u"0"_s, u"Kept"_s}).status, 0);
    // The tables of the database after the statements have run on it.
    const auto tables_after = [&db](const QStringList &statements) {
        QStringList names;
        {
            QSqlDatabase sql = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"ro_check"_s);
            sql.setDatabaseName(db + u"/pvx.sqlite"_s);
            if (sql.open()) {
                for (const QString &statement : statements)
                    QSqlQuery(sql).exec(statement);
                names = sql.tables();
            }
        }
        QSqlDatabase::removeDatabase(u"ro_check"_s);
        return names;
    };
    if (older)
        QVERIFY(!tables_after(
                     {u"drop table schema_meta"_s, u"drop table doc_icon_work"_s, u"drop index ddoc_list"_s})
                     .contains(u"schema_meta"_s));
    const QString user_home = place.filePath(u"home"_s);
    QVERIFY(QDir().mkpath(user_home));
    const bool root = ::geteuid() == 0;
    // As root every file is writable: the commands then run as another user ("nobody").
    QVERIFY(QFile::setPermissions(place.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                    QFile::ExeOther));
    QVERIFY(QFile::setPermissions(user_home, QFile::Permissions(0x7777)));
    QVERIFY(
        QFile::setPermissions(db + u"/pvx.sqlite"_s, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(db, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    auto run = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, user_home);
        env.insert(u"XDG_CONFIG_HOME"_s, user_home + u"/config"_s);
        env.insert(u"XDG_DATA_HOME"_s, user_home + u"/data"_s);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(user_home);
        if (root)
            p.setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            });
        p.start(qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/bin/folioquell-cli"_s,
                QStringList{u"--local"_s, db} + args);
        p.waitForFinished(60000);
        return CliResult{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                         QString::fromUtf8(p.readAllStandardError())};
    };
    CliResult r = run({u"tree"_s});
    QVERIFY2(r.status == 0 && r.out.contains(u"Kept"_s), qPrintable(r.err));
    r = run({u"mkdir"_s, u"0"_s, u"New"_s});
    QVERIFY(r.status != 0);
    QVERIFY2(r.err.contains(u"read-only"_s) || r.err.contains(u"readonly"_s), qPrintable(r.err));
    QVERIFY(QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Nothing was added to it.
    QCOMPARE(tables_after({}).contains(u"schema_meta"_s), !older);
}

QTEST_GUILESS_MAIN(tst_cli_reliability)
#include "tst_cli_reliability.moc"
