// Tests of text extraction: one small document per format through the stored form and the dispatcher,
// the A1:Z500 area of spreadsheets, PDFs that cannot be opened, and the helper process with its limits.
#include "core/search/extract_batch.h"
#include "core/search/text_extract.h"
#include "core/store/compression.h"
#include "support/office_fixtures.h"
#include "support/test_sources.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace fq_office;

namespace {

QString DataFile(const QString &name)
{
    return qEnvironmentVariable("FOLIOQUELL_SOURCE_DIR") + u"/tests/data/search/"_s + name;
}

QByteArray SheetFixtureXlsx()
{
    return Xlsx({{{u"A1"_s, u"first"_s}},
                 {{u"A1"_s, u"second"_s}},
                 {{u"A1"_s, u"third"_s}, {u"B2"_s, u"needle"_s}},
                 {{u"Z500"_s, u"zcorner"_s}, {u"AA1"_s, u"beyondcol"_s}, {u"A501"_s, u"beyondrow"_s}}});
}

QByteArray SheetFixtureOds()
{
    // Repeated empty cells and rows put Z500 where the spreadsheet's own compression puts it.
    return Ods({OdsRow(OdsCell(u"first"_s)), OdsRow(OdsCell(u"second"_s)),
                OdsRow(OdsCell(u"third"_s)) + OdsRow(OdsCell(QString()) + OdsCell(u"needle"_s)),
                OdsRow(OdsCell(QString(), 26) + OdsCell(u"beyondcol"_s)) + OdsRow(OdsCell(QString()), 498) +
                    OdsRow(OdsCell(QString(), 25) + OdsCell(u"zcorner"_s)) +
                    OdsRow(OdsCell(u"beyondrow"_s))});
}

bool HaveTool(const QString &tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

} // namespace

class tst_extract : public QObject
{
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void sheetArea_data();
    void sheetArea();
    void pdfThatCannotBeOpened_data();
    void pdfThatCannotBeOpened();
    void libreOfficeFallback();
    void helperBatch();
    void helperTimeOut();

private:
    QTemporaryDir work_;
};

void tst_extract::formats_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("expected");

    const QStringList words{u"Quarterly report of the Pelican project."_s,
                            u"Отчёт о работе: договор подписан."_s};
    QTest::newRow("docx") << u"Word.Document.12"_s
                          << StoredObject(u"Word.Document.12"_s, Docx(words), u"a.docx"_s) << QString()
                          << words;
    QTest::newRow("odt") << u"LibreOffice.WriterDocument.1"_s
                         << StoredObject(u"LibreOffice.WriterDocument.1"_s, Odt(words), u"a.odt"_s)
                         << QString() << words;
    QTest::newRow("doc (antiword)") << u"Word.Document.8"_s
                                    << StoredObject(u"Word.Document.8"_s, ReadFile(DataFile(u"letter.doc"_s)),
                                                    u"a.doc"_s)
                                    << u"antiword"_s << words;
    QTest::newRow("rtf (catdoc)") << u"Word.RTF.8"_s
                                  << StoredObject(u"Word.RTF.8"_s,
                                                  Rtf(u"Rich text about the Heron survey."_s), u"a.rtf"_s)
                                  << u"catdoc"_s << QStringList{u"Heron survey"_s};
    QTest::newRow("pdf, every page") << u"PVX.PDF.1"_s << Pdf({u"Sandpiper page one"_s, u"Curlew page two"_s})
                                     << QString()
                                     << QStringList{u"Sandpiper page one"_s, u"Curlew page two"_s};
    QTest::newRow("compressed pdf") << u"PVX.PDF.1"_s << CompressContent(Pdf({u"Godwit"_s})) << QString()
                                    << QStringList{u"Godwit"_s};
    QTest::newRow("xlsx") << u"Excel.Sheet.12"_s
                          << StoredObject(u"Excel.Sheet.12"_s, SheetFixtureXlsx(), u"a.xlsx"_s) << QString()
                          << QStringList{u"needle"_s, u"zcorner"_s};
    QTest::newRow("ods") << u"LibreOffice.CalcDocument.1"_s
                         << StoredObject(u"LibreOffice.CalcDocument.1"_s, SheetFixtureOds(), u"a.ods"_s)
                         << QString() << QStringList{u"needle"_s, u"zcorner"_s};
    QTest::newRow("xls (libfreexl)") << u"Excel.Sheet.8"_s
                                     << StoredObject(u"Excel.Sheet.8"_s, ReadFile(DataFile(u"cells.xls"_s)),
                                                     u"a.xls"_s)
                                     << QString() << QStringList{u"needle"_s, u"zcorner"_s};
}

void tst_extract::formats()
{
    QFETCH(QString, progId);
    QFETCH(QByteArray, stored);
    QFETCH(QString, tool);
    QFETCH(QStringList, expected);
    FQ_REQUIRE_SERVICE(tool.isEmpty() || HaveTool(tool), tool);
    const bool compressed = stored.startsWith("BZh");
    const xExtractResult r = ExtractStoredContent(stored, compressed, progId, work_.path(), {});
    QVERIFY2(r.ok, qPrintable(r.reason));
    for (const QString &e : expected)
        QVERIFY2(r.text.contains(e), qPrintable(r.text.left(300)));
    // The working folder is left empty.
    QVERIFY(QDir(work_.path()).isEmpty());
}

void tst_extract::sheetArea_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("xlsx") << u"xlsx"_s;
    QTest::newRow("ods") << u"ods"_s;
    QTest::newRow("xls") << u"xls"_s;
}

void tst_extract::sheetArea()
{
    QFETCH(QString, format);
    xExtractResult r;
    if (format == "xlsx"_L1) {
        r = ExtractXlsxCells(SheetFixtureXlsx());
    } else if (format == "ods"_L1) {
        r = ExtractOdsCells(SheetFixtureOds());
    } else {
        r = ExtractXlsCells(DataFile(u"cells.xls"_s));
    }
    QVERIFY2(r.ok, qPrintable(r.reason));
    const QStringList cells = r.text.split(u'\n');
    // Every sheet is read, one cell per line; Z500 is inside the area, AA1 and A501 are not.
    for (const QString &inside : {u"needle"_s, u"zcorner"_s})
        QVERIFY2(cells.contains(inside), qPrintable(r.text));
    for (const QString &outside : {u"beyondcol"_s, u"beyondrow"_s})
        QVERIFY2(!r.text.contains(outside), qPrintable(r.text));
}

void tst_extract::pdfThatCannotBeOpened_data()
{
    QTest::addColumn<QByteArray>("pdf");
    QTest::newRow("password") << ReadFile(DataFile(u"locked.pdf"_s));
    QTest::newRow("damaged") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> garbage");
}

void tst_extract::pdfThatCannotBeOpened()
{
    QFETCH(QByteArray, pdf);
    QVERIFY(!pdf.isEmpty());
    const xExtractResult r = ExtractPdfText(pdf);
    QVERIFY(!r.ok);
    QVERIFY(!r.reason.isEmpty());
}

void tst_extract::libreOfficeFallback()
{
    FQ_REQUIRE_SERVICE(HaveTool(u"soffice"_s), "soffice");
    // The spreadsheet read by LibreOffice as the fallback does: every sheet, only A1:Z500.
    const xExtractResult r =
        ExtractWithLibreOffice(DataFile(u"cells.xls"_s), u"xls"_s, xContentKind::Sheet, work_.path(), {});
    QVERIFY2(r.ok, qPrintable(r.reason));
    const QStringList cells = r.text.split(u'\n');
    QVERIFY2(cells.contains(u"needle"_s) && cells.contains(u"zcorner"_s), qPrintable(r.text));
    QVERIFY(!r.text.contains(u"beyondrow"_s) && !r.text.contains(u"beyondcol"_s));
    // And a word-processor document as text, its byte-order mark gone.
    const xExtractResult t =
        ExtractWithLibreOffice(DataFile(u"letter.doc"_s), u"doc"_s, xContentKind::Word, work_.path(), {});
    QVERIFY2(t.ok, qPrintable(t.reason));
    QVERIFY(t.text.startsWith(u"Quarterly report"_s));
}

void tst_extract::helperBatch()
{
    QVERIFY2(!ExtractHelperPath().isEmpty(), "folioquell-extract is not built");
    QList<xExtractJob> jobs{{1, false, u"Word.Document.12"_s,
                             StoredObject(u"Word.Document.12"_s, Docx({u"Alpha"_s}), u"a.docx"_s)},
                            {2, false, u"PVX.PDF.1"_s, ReadFile(DataFile(u"locked.pdf"_s))},
                            {3, false, u"PVX.PDF.1"_s, Pdf({u"Bravo"_s})}};
    QList<xExtractOutcome> outcomes;
    RunExtractBatch(jobs, {}, [&](xExtractOutcome &&o) { outcomes.append(std::move(o)); });
    QCOMPARE(outcomes.size(), 3);
    QCOMPARE(outcomes[0].doc_id, 1);
    QVERIFY(outcomes[0].result.ok && outcomes[0].result.text.contains(u"Alpha"_s));
    QVERIFY(!outcomes[1].result.ok);
    QVERIFY(outcomes[2].result.ok && outcomes[2].result.text.contains(u"Bravo"_s));
}

void tst_extract::helperTimeOut()
{
    // A document whose main part unpacks to millions of small elements: seconds of processor time, so
    // the helper is stopped on it; the documents after it are still extracted.
    QByteArray huge = "<w:document xmlns:w=\"w\"><w:body>";
    const QByteArray para = QByteArray("<w:p><w:r><w:tab/><w:t>a</w:t><w:br/></w:r></w:p>").repeated(1000);
    huge.reserve(160 * 1024 * 1024);
    while (huge.size() < 150 * 1024 * 1024)
        huge += para;
    huge += "</w:body></w:document>";
    const QByteArray docx = Zip({{u"word/document.xml"_s, huge}});
    huge.clear();
    QList<xExtractJob> jobs{
        {1, false, u"Word.Document.12"_s, StoredObject(u"Word.Document.12"_s, docx, u"a.docx"_s)},
        {2, false, u"PVX.PDF.1"_s, Pdf({u"Charlie"_s})}};
    xExtractLimits limits;
    limits.cpu_seconds = 1;
    QList<xExtractOutcome> outcomes;
    RunExtractBatch(jobs, limits, [&](xExtractOutcome &&o) { outcomes.append(std::move(o)); });
    QCOMPARE(outcomes.size(), 2);
    QVERIFY(!outcomes[0].result.ok);
    QVERIFY2(outcomes[0].result.reason.contains(u"processor time"_s), qPrintable(outcomes[0].result.reason));
    QVERIFY(outcomes[1].result.ok && outcomes[1].result.text.contains(u"Charlie"_s));
}

QTEST_GUILESS_MAIN(tst_extract)
#include "tst_extract.moc"
