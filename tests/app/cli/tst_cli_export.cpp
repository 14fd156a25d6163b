// Tests of folioquell-cli's export command run as a process: an image in the format of the path's
// extension, a compressed PDF as its full bytes, and the failures (unknown extension, unknown document).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/cli_process.h"

using namespace Qt::StringLiterals;

class tst_cli_export : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;

    using Result = CliResult;
    Result Run(const QStringList &args) { return RunCliProcess(home_, args); }

    // If the file cannot be opened, ReadAll returns an empty array, and the comparison with the
    // expected bytes then fails.
    QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void exportDocuments();
};

void tst_cli_export::exportDocuments()
{
    const QString db = home_.filePath(u"db"_s);
    QCOMPARE(Run({u"--local"_s, db, u"create-db"_s}).status, 0);
    Result r = Run({u"--local"_s, db, u"mkdir"_s, u"0"_s, u"Inbox"_s});
    QCOMPARE(r.status, 0);
    // mkdir prints the identifier of the new folder, which the later imports use with --folder.
    const QString folder = r.out.trimmed();

    QImage img(64, 32, QImage::Format_RGB32);
    img.fill(qRgb(10, 120, 200));
    const QString photo = home_.filePath(u"photo.png"_s);
    QVERIFY(img.save(photo));
    // With 2000 lines of 38 bytes plus the 9-byte header and the 6-byte end, the file has 76015
    // bytes of repeated text. --compress can shrink that, and export must still give back every
    // byte.
    QByteArray pdf_bytes = "%PDF-1.4\n";
    for (int i = 0; i < 2000; ++i)
        pdf_bytes += "% a comment line that compresses well\n";
    pdf_bytes += "%%EOF\n";
    const QString pdf = home_.filePath(u"paper.pdf"_s);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pdf_bytes) == pdf_bytes.size());
    f.close();

    r = Run({u"--local"_s, db, u"import"_s, u"--folder"_s, folder, u"--compress"_s, photo});
    QCOMPARE(r.status, 0);
    // import prints the new document's identifier.
    const QString photo_id = r.out.trimmed();
    r = Run({u"--local"_s, db, u"import"_s, u"--folder"_s, folder, u"--compress"_s, pdf});
    QCOMPARE(r.status, 0);
    const QString pdf_id = r.out.trimmed();

    const QString bmp = home_.filePath(u"out.bmp"_s);
    r = Run({u"--local"_s, db, u"export"_s, photo_id, bmp});
    QCOMPARE(r.status, 0);
    QImage back;
    // The .bmp extension selects the format, so the file must load as BMP with the original 64 by
    // 32 size.
    QVERIFY(back.load(bmp, "BMP"));
    QCOMPARE(back.size(), QSize(64, 32));

    const QString out_pdf = home_.filePath(u"out.pdf"_s);
    r = Run({u"--local"_s, db, u"export"_s, pdf_id, out_pdf});
    QCOMPARE(r.status, 0);
    QCOMPARE(ReadAll(out_pdf), pdf_bytes);

    // An unknown extension fails with status 1 and leaves no file behind.
    r = Run({u"--local"_s, db, u"export"_s, photo_id, home_.filePath(u"out.xyz"_s)});
    QCOMPARE(r.status, 1);
    QVERIFY(!r.err.isEmpty());
    QVERIFY(!QFile::exists(home_.filePath(u"out.xyz"_s)));
    r = Run({u"--local"_s, db, u"export"_s, u"999"_s, home_.filePath(u"none.pdf"_s)});
    QCOMPARE(r.status, 1);

    // Several into a folder under their own names: a name taken gets " (2)", one that fails is named and the
    // others are written.
    r = Run({u"--local"_s, db, u"import"_s, u"--folder"_s, folder, photo});
    QCOMPARE(r.status, 0);
    const QString photo2_id = r.out.trimmed();
    const QString dir = home_.filePath(u"many"_s);
    QVERIFY(QDir().mkpath(dir));
    // Four identifiers are given, of which 999 names no document. The other three are still
    // written, the error names only 999, and the summary counts 1 of 4.
    r = Run({u"--local"_s, db, u"export"_s, photo_id, u"999"_s, photo2_id, pdf_id, u"--to"_s, dir});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, u"999: There is no document with the identifier 999\n1 of 4 failed\n"_s);
    // The imported PNG comes back under a .jpg name. The second photo finds photo.jpg taken and is
    // written as "photo (2).jpg".
    QCOMPARE(QDir(dir).entryList(QDir::Files),
             (QStringList{u"paper.pdf"_s, u"photo (2).jpg"_s, u"photo.jpg"_s}));
    // One line is printed for each file written, so three lines here.
    QCOMPARE(r.out.count(u'\n'), 3);
    QCOMPARE(ReadAll(QDir(dir).filePath(u"paper.pdf"_s)), pdf_bytes);
    // Exported again, nothing already there is replaced.
    r = Run({u"--local"_s, db, u"export"_s, pdf_id, u"--to"_s, dir});
    QCOMPARE(r.status, 0);
    // paper.pdf already exists, so the new export is written as "paper (2).pdf" and that path is
    // printed.
    QCOMPARE(r.out.trimmed(), QDir(dir).filePath(u"paper (2).pdf"_s));
    // A --to folder that does not exist makes the export fail.
    r = Run({u"--local"_s, db, u"export"_s, pdf_id, u"--to"_s, home_.filePath(u"nowhere"_s)});
    QCOMPARE(r.status, 1);
}

QTEST_GUILESS_MAIN(tst_cli_export)
#include "tst_cli_export.moc"
