// Tests of the document kind of a file path and of the document name taken from an imported file's path.
#include "core/store/file_kind.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class tst_file_kind : public QObject
{
    Q_OBJECT

private slots:
    void kindOfFile_data()
    {
        // Each row pairs a path with the kind it must have: the extension is matched in any letter
        // case, and any other name, with or without an extension, is an Ole document.
        QTest::addColumn<QString>("path");
        QTest::addColumn<DocumentKind>("kind");
        QTest::newRow("jpg") << u"/home/u/a.jpg"_s << DocumentKind::Image;
        QTest::newRow("jpeg upper") << u"/home/u/A.JPEG"_s << DocumentKind::Image;
        QTest::newRow("mixed case tiff") << u"/home/u/scan.TiFf"_s << DocumentKind::Image;
        // One row per remaining image extension, each named after its extension.
        for (const char *ext : {"bmp", "tif", "pcx", "png", "tga", "mng", "gif", "wmf"})
            QTest::newRow(ext) << u"/x/picture."_s + QLatin1String(ext) << DocumentKind::Image;
        QTest::newRow("pdf") << u"/home/u/paper.pdf"_s << DocumentKind::Pdf;
        QTest::newRow("PDF upper") << u"/home/u/PAPER.PDF"_s << DocumentKind::Pdf;
        QTest::newRow("doc") << u"/home/u/letter.doc"_s << DocumentKind::Ole;
        QTest::newRow("no extension") << u"/home/u/README"_s << DocumentKind::Ole;
        // Only the file name's last extension counts, never an extension text elsewhere in the path.
        QTest::newRow("folder photos.bmp") << u"/home/u/photos.bmp/letter.doc"_s << DocumentKind::Ole;
        QTest::newRow("report.pdf.txt") << u"/home/u/report.pdf.txt"_s << DocumentKind::Ole;
        QTest::newRow("last extension image") << u"/d/scan.pdf.png"_s << DocumentKind::Image;
        QTest::newRow("pdf folder") << u"/d.pdf/a.gif"_s << DocumentKind::Image;
        QTest::newRow("Holiday.Gifts.docx") << u"/d/Holiday.Gifts.docx"_s << DocumentKind::Ole;
        QTest::newRow("Scan.Pdfs-summary.docx") << u"/d/Scan.Pdfs-summary.docx"_s << DocumentKind::Ole;
        QTest::newRow("dotted folder, no extension") << u"/d/x.pdf/README"_s << DocumentKind::Ole;
        // Without a dot "pdf" is no extension, so the file is Ole.
        QTest::newRow("no dot before pdf") << u"/d/mypdf"_s << DocumentKind::Ole;
        // An empty path has no extension and falls to Ole like any other unlisted name.
        QTest::newRow("empty") << QString() << DocumentKind::Ole;
    }

    void kindOfFile()
    {
        QFETCH(QString, path);
        QFETCH(DocumentKind, kind);
        QCOMPARE(KindOfFile(path), kind);
    }

    void documentName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // Only the file name's last extension is dropped: "data.tar.gz" gives "data.tar", and dots
        // in folder names never cut the name.
        QTest::newRow("plain") << u"/home/u/letter.doc"_s << u"letter"_s;
        QTest::newRow("two extensions") << u"/home/u/report.pdf.txt"_s << u"report.pdf"_s;
        QTest::newRow("archive") << u"/home/u/data.tar.gz"_s << u"data.tar"_s;
        QTest::newRow("no dot") << u"/home/u/README"_s << u"README"_s;
        QTest::newRow("no dot, dotted folder") << u"/home/u/photos.bmp/README"_s << u"README"_s;
        QTest::newRow("dotted folder") << u"/home/u/v1.2/notes.txt"_s << u"notes"_s;
        // A trailing dot is removed even though no extension text follows it.
        QTest::newRow("trailing dot") << u"/home/u/name."_s << u"name"_s;
        QTest::newRow("bare file name") << u"scan.png"_s << u"scan"_s;
        QTest::newRow("blanks kept") << u"/home/u/My Letter 2.docx"_s << u"My Letter 2"_s;
        // A name that is all extension keeps its text instead of becoming an empty document name.
        QTest::newRow("dot file") << u"/home/u/.profile"_s << u".profile"_s;
    }

    void documentName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(DocumentNameFromPath(path), name);
    }
};

QTEST_GUILESS_MAIN(tst_file_kind)
#include "tst_file_kind.moc"
