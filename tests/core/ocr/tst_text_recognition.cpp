// Tests of text recognition: pictures rendered from known text (English and Russian) are read back, stored
// scans and imported pictures are recognised by the background runner and kept in the search's text store,
// and what is not a picture gets no text.
#include "core/db/text_table.h"
#include "core/ocr/text_recognition.h"
#include "core/scan/scan_pdf.h"
#include "core/search/recognition_queue.h"
#include "core/shell/reg_vals.h"
#include "support/store_test_util.h"
#include "support/text_page.h"

#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Collects the runner's results by document.
struct Results
{
    std::mutex mutex;
    QHash<int, xRecognitionResult> by_id;
    xTextRecognizer::Listener listener()
    {
        return [this](int id, const xRecognitionResult &r) {
            std::lock_guard<std::mutex> lock(mutex);
            by_id.insert(id, r);
        };
    }
    xRecognitionResult at(int id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return by_id.value(id);
    }
};

} // namespace

class tst_text_recognition : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase();
    void pictureText_data();
    void pictureText();
    void emptyAndMissing();
    void storedDocuments();
    void runnerFollowsSettings();
};

void tst_text_recognition::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    FQ_REQUIRE_SERVICE(OcrAvailable(u"eng"_s) && OcrAvailable(u"rus"_s),
                       "Tesseract's English and Russian data");
}

void tst_text_recognition::pictureText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("word");
    QTest::newRow("English") << u"Invoice 4711 for the garden furniture"_s << u"eng+rus"_s << u"furniture"_s;
    QTest::newRow("Russian") << u"Договор аренды квартиры"_s << u"eng+rus"_s << u"аренды"_s;
}

void tst_text_recognition::pictureText()
{
    QFETCH(QString, text);
    QFETCH(QString, languages);
    QFETCH(QString, word);
    const xRecognitionResult r = RecogniseImageText(PageWithText(text), languages, 150);
    QVERIFY2(r.ok, qPrintable(r.reason));
    QVERIFY2(r.text.contains(word, Qt::CaseInsensitive), qPrintable(r.text));
}

void tst_text_recognition::emptyAndMissing()
{
    QVERIFY(!RecogniseImageText(QImage(), u"eng"_s).ok);
    const xRecognitionResult none = RecogniseImageText(PageWithText(u"text"_s), u"xx_not_installed"_s);
    QVERIFY(!none.ok);
    QVERIFY(none.reason.contains(u"No language data"_s));
    // Names that are not plain words never reach a path.
    QCOMPARE(UsableOcrLanguages(u"../eng+eng,rus rus"_s), u"eng+rus"_s);
    // A blank page is read as no text, not as a failure.
    QImage blank(600, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const xRecognitionResult empty = RecogniseImageText(blank, u"eng"_s, 150);
    QVERIFY(empty.ok);
    QVERIFY(empty.text.isEmpty());
    // Stopped at once: no text.
    QVERIFY(!RecogniseImageText(PageWithText(u"stop"_s), u"eng"_s, 150, [] { return true; }).ok);
}

void tst_text_recognition::storedDocuments()
{
    TestSource local;
    local.name = u"sqlite"_s;
    local.db_type = DataSourceType::Local;
    local.location = dir_.filePath(u"db"_s);
    QDir().mkpath(local.location);
    StoreFixture fx(local);
    Results results;
    xTextRecognizer runner(DataSourceType::Local, local.location, u"eng"_s);
    runner.SetListener(results.listener());

    // A scanned page, stored compressed or not, and one of a scanned PDF: recognised in the background.
    xDocTarget target = fx.target(true);
    const int scan = AddDocumentFromScanner(target, u"Letter"_s, {}, kTestFolder,
                                            PageWithText(u"Quarterly statement of the pension fund"_s));
    const QImage pdf_page = PageWithText(u"Rental agreement for the summer cottage"_s);
    const int pdf = AddScannedPdf(target, u"Contract"_s, {}, kTestFolder,
                                  PdfFromScannedPages({{pdf_page, 150}, {pdf_page, 150}}), pdf_page);
    // An imported picture, a PDF that has text of its own, and a document that is no picture at all.
    const QString png =
        WriteImage(dir_.filePath(u"note.png"_s), PageWithText(u"Remember the dentist"_s), "PNG");
    const int imported = AddDocumentFromFile(target, png, {}, kTestFolder);
    const QString txt = WriteFile(dir_.filePath(u"plain.txt"_s), "hello");
    const int object = AddDocumentFromFile(target, txt, {}, kTestFolder);
    QueueTextRecognition(fx.link(), {object});
    QVERIFY(runner.WaitIdle(120000));

    xRecognitionResult r = results.at(scan);
    QVERIFY2(r.ok, qPrintable(r.reason));
    QVERIFY2(r.text.contains(u"pension"_s, Qt::CaseInsensitive), qPrintable(r.text));
    r = results.at(pdf);
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(r.text.count(u"cottage"_s, Qt::CaseInsensitive), 2); // both pages
    r = results.at(imported);
    QVERIFY2(r.text.contains(u"dentist"_s, Qt::CaseInsensitive), qPrintable(r.text));
    // No text, a reason, and nothing else happens.
    r = results.at(object);
    QVERIFY(!r.ok);
    QCOMPARE(r.reason, u"The document is not a picture"_s);
    QCOMPARE(results.by_id.size(), 4);
    // What the listener heard is what the text store keeps; the object has no text row at all.
    auto stored = [&](int id) {
        return QueryValue(
                   fx.link(),
                   u"select body from doc_text where doc_id = %1 and status = %2"_s.arg(id).arg(kTextOk))
            .toString();
    };
    QVERIFY(stored(scan).contains(u"pension"_s, Qt::CaseInsensitive));
    QCOMPARE(stored(pdf).count(u"cottage"_s, Qt::CaseInsensitive), 2);
    QVERIFY(stored(imported).contains(u"dentist"_s, Qt::CaseInsensitive));
    QCOMPARE(QueryValue(fx.link(), u"select count(*) from doc_text where doc_id = %1"_s.arg(object)).toInt(),
             0);

    const xRecognitionResult with_text =
        RecogniseStoredContent(PdfFromScannedPages({{pdf_page, 150}}), false, kPdfClassName, u"eng"_s);
    QVERIFY(with_text.ok); // a scanned PDF has no text layer: its page is recognised
}

void tst_text_recognition::runnerFollowsSettings()
{
    xRegValues settings(dir_.filePath(u"PVX.conf"_s));
    settings.Load();
    QVERIFY(settings.AsBoolean(u"ocr_images"_s)); // on by default
    QVERIFY(MakeTextRecognizer(settings, DataSourceType::Local, dir_.filePath(u"db"_s)) != nullptr);
    settings.Set(u"ocr_langs"_s, u"xx_not_installed"_s);
    QVERIFY(MakeTextRecognizer(settings, DataSourceType::Local, dir_.filePath(u"db"_s)) == nullptr);
    settings.Set(u"ocr_langs"_s, u"rus"_s);
    settings.Set(u"ocr_images"_s, false);
    QVERIFY(MakeTextRecognizer(settings, DataSourceType::Local, dir_.filePath(u"db"_s)) == nullptr);
}

QTEST_MAIN(tst_text_recognition)
#include "tst_text_recognition.moc"
