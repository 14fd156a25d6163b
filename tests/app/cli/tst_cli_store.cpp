// Tests of folioquell-cli's store commands run as a process: import (one line per file, errors on stderr,
// the exit status, compression choice) and show.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/cli_process.h"
#include "support/exif_jpeg.h"

using namespace Qt::StringLiterals;

class tst_cli_store : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;

    using Result = CliResult;
    Result Run(const QStringList &args) { return RunCliProcess(home_, args); }

    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = home_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void importAndShow();
    void photoImportIsQuiet();
};

void tst_cli_store::importAndShow()
{
    const QString db = home_.filePath(u"db"_s);
    QCOMPARE(Run({u"--local"_s, db, u"create-db"_s}).status, 0);
    Result r = Run({u"--local"_s, db, u"mkdir"_s, u"0"_s, u"Inbox"_s});
    QCOMPARE(r.status, 0);
    const QString folder = r.out.trimmed();

    QByteArray text;
    for (int i = 0; i < 500; ++i)
        text += "the same line again and again\n";
    const QString notes = WriteFile(u"notes.txt"_s, text);
    const QString paper = WriteFile(u"paper.pdf"_s, "%PDF-1.4\n%%EOF\n");
    const QString missing = home_.filePath(u"missing.doc"_s);

    // Default: the "use_compression" setting, off for a new user.
    r = Run({u"--local"_s, db, u"import"_s, u"--folder"_s, folder, notes});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"1\n"_s);
    r = Run({u"--local"_s, db, u"show"_s, u"1"_s});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(u"Kind: 1 "_s) && r.out.contains(u"Class name: Package\n"_s), qPrintable(r.out));
    QVERIFY(r.out.contains(u"Compressed: 0\n"_s));
    QVERIFY(r.out.contains(u"doc_name: notes\n"_s));

    // Several files: a line per imported file, the failure on stderr, a failing exit status.
    r = Run({u"--local"_s, db, u"import"_s, u"--folder"_s, folder, u"--compress"_s, u"--notes"_s,
             u"from a script"_s, notes, missing, paper});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, u"2\n3\n"_s);
    QVERIFY2(r.err.contains(missing), qPrintable(r.err));
    r = Run({u"--local"_s, db, u"show"_s, u"2"_s});
    QVERIFY(r.out.contains(u"Compressed: 1\n"_s));
    QVERIFY(r.out.contains(u"notes: from a script\n"_s));
    QVERIFY(r.out.contains(u"Folders: "_s + folder + u'\n'));
    r = Run({u"--local"_s, db, u"show"_s, u"3"_s});
    QVERIFY2(r.out.contains(u"Kind: 3 (PDF document)"_s), qPrintable(r.out));

    // Refused before anything is stored.
    QVERIFY(Run({u"--local"_s, db, u"import"_s, u"--folder"_s, u"999"_s, notes}).status != 0);
    QVERIFY(Run({u"--local"_s, db, u"import"_s, notes}).status != 0);
    QVERIFY(Run({u"--local"_s, db, u"show"_s, u"42"_s}).status != 0);
}

// Importing a photo recognises its text with the default settings; the libraries doing it have nothing to
// say on the terminal (Leptonica wrote "Error in boxClipToRectangle" for this picture, which has no text).
void tst_cli_store::photoImportIsQuiet()
{
    const QString db = home_.filePath(u"photos"_s);
    QCOMPARE(Run({u"--local"_s, db, u"create-db"_s}).status, 0);
    QCOMPARE(Run({u"--local"_s, db, u"mkdir"_s, u"0"_s, u"Photos"_s}).out, u"1\n"_s);
    const QString photo = WriteFile(u"photo.jpg"_s, exif_jpeg::Jpeg(exif_jpeg::Photo(3000, 2000, 1005), 92));
    const Result r = Run({u"--local"_s, db, u"import"_s, u"--folder"_s, u"1"_s, photo});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, u"1\n"_s);
    QCOMPARE(r.err, QString());
}

QTEST_GUILESS_MAIN(tst_cli_store)
#include "tst_cli_store.moc"
