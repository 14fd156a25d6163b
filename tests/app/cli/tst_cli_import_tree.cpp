// Tests of folioquell-cli import --recursive run as a process: folders with their trees, one line per
// document, a failing file on stderr with a failing exit status, what the scan passes over named with the
// reason and counted, --types, and Ctrl+C stopping the run.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/cli_process.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class tst_cli_import_tree : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;
    int dbs_ = 0;

    CliResult Run(const QStringList &args) { return RunCliProcess(home_, args); }

    QString NewDatabase()
    {
        const QString db = home_.filePath(u"db%1"_s.arg(++dbs_));
        if (Run({u"--local"_s, db, u"create-db"_s}).status != 0)
            qFatal("cannot create the database");
        return db;
    }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = home_.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void recursive();
    void interrupted();
};

void tst_cli_import_tree::recursive()
{
    const QByteArray pdf = "%PDF-1.4\n%%EOF\n";
    const QString a = Write(u"src/Docs/a.pdf"_s, pdf);
    const QString b = Write(u"src/Docs/Sub/b.pdf"_s, pdf);
    const QString bad = Write(u"src/Docs/Sub/bad.jpg"_s, "not a picture");
    Write(u"src/Docs/README"_s, "no extension");
    Write(u"src/Docs/.hidden/h.pdf"_s, pdf);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QDir().mkpath(home_.filePath(u"src/Other"_s));
    const QString c = home_.filePath(u"src/Other/c.jpg"_s);
    QVERIFY(picture.save(c, "JPEG"));
    const QString docs = home_.filePath(u"src/Docs"_s), other = home_.filePath(u"src/Other"_s);
    // A named pipe and a broken link with a document type's extension are passed over, and said so.
    const QString pipe = home_.filePath(u"src/Docs/pipe.pdf"_s),
                  broken = home_.filePath(u"src/Docs/gone.pdf"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QCOMPARE(::symlink("nowhere.pdf", QFile::encodeName(broken).constData()), 0);

    // Docs/Sub is inside Docs: its files come once, below Docs.
    const QString db = NewDatabase();
    CliResult r = Run({u"--local"_s, db, u"import"_s, u"--folder"_s, u"0"_s, u"--recursive"_s, docs, other,
                       docs + u"/Sub/"_s});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, u"1\t%1\n2\t%2\n3\t%3\n"_s.arg(b, a, c));
    QVERIFY2(r.err.contains(bad + u": "_s), qPrintable(r.err));
    QVERIFY2(
        r.err.contains(pipe + u": Cannot import "_s + pipe + u": it is a named pipe (FIFO), not a file\n"_s),
        qPrintable(r.err));
    QVERIFY2(r.err.contains(broken + u": Cannot open the file "_s), qPrintable(r.err));
    QVERIFY2(r.err.endsWith(u"3 file(s) skipped\n"_s), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"\033["_s), "no progress line when stderr is not a terminal");
    r = Run({u"--local"_s, db, u"tree"_s});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(u"  %1 [1]\n    Sub [2]\n  %3 [3]\n"_s.arg(docs, other)), qPrintable(r.out));
    r = Run({u"--local"_s, db, u"ls"_s, u"2"_s});
    QVERIFY2(r.out.contains(u"b"_s) && !r.out.contains(u"bad"_s), qPrintable(r.out));

    // --types narrows the document types, in any spelling; a type that is none is refused.
    const QString db2 = NewDatabase();
    r = Run({u"--local"_s, db2, u"import"_s, u"--folder"_s, u"0"_s, u"--recursive"_s, u"--types"_s, u"pdf"_s,
             docs});
    QCOMPARE(r.status, 0); // the pipe and the link are reported, but only refused files fail the command
    QCOMPARE(r.out, u"1\t%1\n2\t%2\n"_s.arg(b, a));
    r = Run({u"--local"_s, db2, u"import"_s, u"--folder"_s, u"0"_s, u"--recursive"_s, u"--types"_s, u".XYZ"_s,
             docs});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(u".XYZ is not a document type"_s), qPrintable(r.err));
    // A file instead of a folder, a folder that does not exist: nothing starts.
    QCOMPARE(Run({u"--local"_s, db2, u"import"_s, u"--folder"_s, u"0"_s, u"--recursive"_s, a}).status, 1);
    QCOMPARE(Run({u"--local"_s, db2, u"import"_s, u"--folder"_s, u"99"_s, u"--recursive"_s, docs}).status, 1);
    r = Run({u"--local"_s, db2, u"info"_s});
    QVERIFY2(r.out.contains(u"Total Documents: 2\n"_s), qPrintable(r.out));
}

void tst_cli_import_tree::interrupted()
{
    // Pictures large enough that the run takes a few seconds.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QDir().mkpath(home_.filePath(u"many"_s));
    const QString first = home_.filePath(u"many/p00.png"_s);
    QVERIFY(picture.save(first, "PNG"));
    constexpr int kFiles = 40;
    for (int i = 1; i < kFiles; ++i)
        QVERIFY(QFile::copy(first, home_.filePath(u"many/p%1.png"_s.arg(i, 2, 10, QChar(u'0')))));

    const QString db = NewDatabase();
    QProcess p;
    p.setProcessEnvironment(CliEnvironment(home_));
    p.start(
        qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/bin/folioquell-cli"_s,
        {u"--local"_s, db, u"import"_s, u"--folder"_s, u"0"_s, u"--recursive"_s, home_.filePath(u"many"_s)});
    QVERIFY(p.waitForStarted());
    // Ctrl+C once the first document is reported.
    while (!p.canReadLine())
        QVERIFY(p.waitForReadyRead(30000));
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 130);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(lines.size() >= 1 && lines.size() < kFiles, qPrintable(QString::number(lines.size())));
    QVERIFY2(err.contains(u"Stopped after"_s), qPrintable(err));
    // Everything reported is kept, nothing more.
    const CliResult info = Run({u"--local"_s, db, u"info"_s});
    QVERIFY2(info.out.contains(u"Total Documents: %1\n"_s.arg(lines.size())), qPrintable(info.out));
}

QTEST_GUILESS_MAIN(tst_cli_import_tree)
#include "tst_cli_import_tree.moc"
