// Tests of recognised text in the search: pictures imported through the normal import path are found by a
// word they show with "Search in images" on every engine and not without it, whether the background
// recognizer read them or a later search did; a scanned PDF is found by a word under "Search in PDF
// documents"; a PDF of a text page and a scanned page gets one merged text from the background work.
// needs: servers
#include "core/db/text_table.h"
#include "core/scan/scan_pdf.h"
#include "core/search/recognition_queue.h"
#include "core/search/search.h"
#include "core/search/text_queue.h"
#include "support/store_test_util.h"
#include "support/text_page.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A PDF of two pages: the first with text of its own, the second a picture of printed text only.
QByteArray MixedPdf(const QString &typed, const QString &scanned)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(150);
        QPainter p(&writer);
        QFont font(u"DejaVu Sans"_s);
        font.setPointSize(24);
        p.setFont(font);
        p.drawText(QPointF(100, 200), typed);
        writer.newPage();
        p.drawImage(QPointF(0, 0), PageWithText(scanned));
    }
    return bytes;
}

} // namespace

class tst_recognised_text : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    QString languages_;

    xSearchOptions Options(const QString &keyword) const
    {
        xSearchOptions o;
        o.keyword = keyword;
        o.in_name = o.in_notes = false;
        o.ocr_languages = languages_;
        return o;
    }
    QString StoredStamp(xDbLink &link, int id) const
    {
        return QueryValue(link, u"select stamp from doc_text where doc_id = %1"_s.arg(id)).toString();
    }

private slots:
    void initTestCase();
    void picturesOnEveryEngine_data() { AddTestSourceRows(dir_.path()); }
    void picturesOnEveryEngine();
    void scannedPdf();
    void mixedPdfInTheBackground();
};

void tst_recognised_text::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    languages_ = UsableOcrLanguages(u"eng"_s);
    FQ_REQUIRE_SERVICE(!languages_.isEmpty(), "Tesseract's English data");
}

void tst_recognised_text::picturesOnEveryEngine()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    xDocTarget target = fx.target(false);
    int read_at_import = 0;
    {
        xTextRecognizer runner(source.db_type, source.location, languages_);
        read_at_import =
            AddDocumentFromFile(target,
                                WriteImage(dir_.filePath(u"invoice.png"_s),
                                           PageWithText(u"Invoice for the garden furniture"_s), "PNG"),
                                {}, kTestFolder);
        QVERIFY(runner.WaitIdle(120000));
    }
    QVERIFY(StoredStamp(fx.link(), read_at_import).endsWith(u"|ocr:eng"_s));
    // Imported while no recognizer ran: the search that needs its text reads it.
    const int read_later = AddDocumentFromFile(
        target,
        WriteImage(dir_.filePath(u"pension.jpg"_s), PageWithText(u"Quarterly pension statement"_s), "JPG"),
        {}, kTestFolder);
    QCOMPARE(fx.count(u"doc_text"_s), 1);

    xSearchOptions o = Options(u"furniture"_s);
    QCOMPARE(RunSearch(fx.link(), o, {}), QList<int>{});
    o.images = true;
    int total = -1;
    QCOMPARE(RunSearch(fx.link(), o, {}, [&](int, int t) { total = t; }), QList<int>{read_at_import});
    QCOMPARE(total, 1); // only the picture nobody had read
    o.keyword = u"PENSION"_s;
    QCOMPARE(SearchDocuments(fx.link(), o), QList<int>{read_later});
    QCOMPARE(LinearSearch(fx.link(), o), QList<int>{read_later});
    // Both texts are current: nothing is read again, by the search or by its extraction.
    QVERIFY(TextWorkForSearch(fx.link(), o).isEmpty());
    o.pdf = o.word = o.excel = true;
    QVERIFY(TextWorkForSearch(fx.link(), o).isEmpty());
    // Whole words and case apply as for word-processor text.
    o.whole_words = true;
    o.keyword = u"pens"_s;
    QCOMPARE(SearchDocuments(fx.link(), o), QList<int>{});
    o.case_insensitive = false;
    o.keyword = u"statement"_s;
    QCOMPARE(SearchDocuments(fx.link(), o), QList<int>{read_later});
}

void tst_recognised_text::scannedPdf()
{
    const TestSource s{u"sqlite"_s, DataSourceType::Local, dir_.filePath(u"scanned"_s), {}};
    StoreFixture fx(s);
    xDocTarget target = fx.target(true);
    const QImage page = PageWithText(u"Rental agreement for the summer cottage"_s);
    // Stored by the scanner's path while no recognizer ran.
    const int pdf = AddScannedPdf(target, u"Contract"_s, {}, kTestFolder,
                                  PdfFromScannedPages({{page, 150}, {page, 150}}), page);
    xSearchOptions o = Options(u"cottage"_s);
    o.pdf = true;
    // Without languages its pages stay without text, and that is remembered ...
    o.ocr_languages.clear();
    QCOMPARE(RunSearch(fx.link(), o, {}), QList<int>{});
    QVERIFY(StoredStamp(fx.link(), pdf).endsWith(u"|ocr:"_s));
    QVERIFY(TextWorkForSearch(fx.link(), o).isEmpty());
    // ... until a search can read them.
    o.ocr_languages = languages_;
    QCOMPARE(TextWorkForSearch(fx.link(), o).size(), 1);
    QCOMPARE(RunSearch(fx.link(), o, {}), QList<int>{pdf});
    QVERIFY(StoredStamp(fx.link(), pdf).endsWith(u"|ocr:eng"_s));
    QVERIFY(TextWorkForSearch(fx.link(), o).isEmpty());
    // A PDF is no image: "Search in images" alone does not look into it.
    o.pdf = false;
    o.images = true;
    QCOMPARE(RunSearch(fx.link(), o, {}), QList<int>{});
}

void tst_recognised_text::mixedPdfInTheBackground()
{
    const TestSource s{u"sqlite"_s, DataSourceType::Local, dir_.filePath(u"mixed"_s), {}};
    StoreFixture fx(s);
    xTextRecognizer runner(DataSourceType::Local, s.location, languages_);
    xTextIndexer indexer(DataSourceType::Local, s.location);
    xDocTarget target = fx.target(false);
    const int id = AddDocumentFromFile(
        target,
        WriteFile(dir_.filePath(u"mixed.pdf"_s), MixedPdf(u"Heron census"_s, u"Osprey nest on the mast"_s)),
        {}, kTestFolder);
    QVERIFY(indexer.WaitIdle(120000));
    QVERIFY(runner.WaitIdle(120000));
    // One text, written once by the extraction: the typed page and the recognised one in page order.
    const QString body =
        QueryValue(fx.link(), u"select body from doc_text where doc_id = %1"_s.arg(id)).toString();
    QVERIFY2(body.indexOf(u"Heron"_s) >= 0 && body.indexOf(u"Heron"_s) < body.indexOf(u"Osprey"_s),
             qPrintable(body));
    QVERIFY(StoredStamp(fx.link(), id).endsWith(u"|ocr:eng"_s));
    xSearchOptions o = Options(u"osprey"_s);
    o.pdf = true;
    QVERIFY(TextWorkForSearch(fx.link(), o).isEmpty());
    QCOMPARE(SearchDocuments(fx.link(), o), QList<int>{id});
    o.keyword = u"census"_s;
    QCOMPARE(SearchDocuments(fx.link(), o), QList<int>{id});
}

QTEST_MAIN(tst_recognised_text)
#include "tst_recognised_text.moc"
