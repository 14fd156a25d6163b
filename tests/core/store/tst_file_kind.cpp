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
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::newRow("jpg") << u"/home/u/a.jpg"_s << int(kDocumentKindImage);
        QTest::newRow("jpeg upper") << u"/home/u/A.JPEG"_s << int(kDocumentKindImage);
        QTest::newRow("mixed case tiff") << u"/home/u/scan.TiFf"_s << int(kDocumentKindImage);
        for (const char *ext : {"bmp", "tif", "pcx", "png", "tga", "mng", "gif", "wmf"})
            QTest::newRow(ext) << u"/x/picture."_s + QLatin1String(ext) << int(kDocumentKindImage);
        QTest::newRow("pdf") << u"/home/u/paper.pdf"_s << int(kDocumentKindPdf);
        QTest::newRow("PDF upper") << u"/home/u/PAPER.PDF"_s << int(kDocumentKindPdf);
        QTest::newRow("doc") << u"/home/u/letter.doc"_s << int(kDocumentKindOle);
        QTest::newRow("no extension") << u"/home/u/README"_s << int(kDocumentKindOle);
        // Only the file name's last extension counts, never an extension text elsewhere in the path.
        QTest::newRow("folder photos.bmp") << u"/home/u/photos.bmp/letter.doc"_s << int(kDocumentKindOle);
        QTest::newRow("report.pdf.txt") << u"/home/u/report.pdf.txt"_s << int(kDocumentKindOle);
        QTest::newRow("last extension image") << u"/d/scan.pdf.png"_s << int(kDocumentKindImage);
        QTest::newRow("pdf folder") << u"/d.pdf/a.gif"_s << int(kDocumentKindImage);
        QTest::newRow("Holiday.Gifts.docx") << u"/d/Holiday.Gifts.docx"_s << int(kDocumentKindOle);
        QTest::newRow("Scan.Pdfs-summary.docx") << u"/d/Scan.Pdfs-summary.docx"_s << int(kDocumentKindOle);
        QTest::newRow("dotted folder, no extension") << u"/d/x.pdf/README"_s << int(kDocumentKindOle);
        QTest::newRow("no dot before pdf") << u"/d/mypdf"_s << int(kDocumentKindOle);
        QTest::newRow("empty") << QString() << int(kDocumentKindOle);
    }

    void kindOfFile()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(KindOfFile(path), kind);
    }

    void documentName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"/home/u/letter.doc"_s << u"letter"_s;
        QTest::newRow("two extensions") << u"/home/u/report.pdf.txt"_s << u"report.pdf"_s;
        QTest::newRow("archive") << u"/home/u/data.tar.gz"_s << u"data.tar"_s;
        QTest::newRow("no dot") << u"/home/u/README"_s << u"README"_s;
        QTest::newRow("no dot, dotted folder") << u"/home/u/photos.bmp/README"_s << u"README"_s;
        QTest::newRow("dotted folder") << u"/home/u/v1.2/notes.txt"_s << u"notes"_s;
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
