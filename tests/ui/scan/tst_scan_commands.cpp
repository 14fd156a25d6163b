// Tests of the scanning commands with SANE's test backend, driving the real windows offscreen: choosing the
// source, one page stored as an uncompressed JPEG image document, the name dialog's Cancel, Cancel half-way,
// a scanner that stops answering, and feeder or flatbed pages as one PDF document.
#include "core/db/kinds.h"
#include "core/search/recognition_queue.h"
#include "support/sane_test_env.h"
#include "support/store_test_util.h"
#include "support/test_sources.h"
#include "ui/docs/nd_props_form.h"
#include "ui/scan/scan_commands.h"
#include "ui/scan/scan_form.h"
#include "ui/scan/scan_src_form.h"
#include "ui/shell/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace {

// onePageStored requires the stored JPEG to contain exactly this byte sequence, which the test
// takes as the mark of the quality setting.
const QByteArray kQuality90Luma = QByteArray::fromHex("ffdb00430003020203020203");

// Answers the name dialog with a name and notes.
void QueueName(const QString &name, const QString &notes = {})
{
    // Any dialog other than Tnd_props gets Rejected, so an unexpected dialog in this slot ends the
    // command as a cancel instead of receiving the name.
    MsgBox::QueueDialog([name, notes](QDialog *d) {
        auto *nd = qobject_cast<Tnd_props *>(d);
        if (!nd)
            return int(QDialog::Rejected);
        nd->Edit1->setText(name);
        nd->Memo1->setPlainText(notes);
        return int(QDialog::Accepted);
    });
}

// Answers the scan dialog: prepare() may change its controls, then Scan is pressed; during() acts while
// the page arrives. Returns the dialog's result once the scan has ended.
void QueueScan(const std::function<void(Tscan_form *)> &prepare = {},
               const std::function<void(Tscan_form *)> &during = {}, bool *shown = nullptr)
{
    // Captures by value because the hook runs later, inside the command, after QueueScan has
    // returned; references to prepare and during would dangle by then.
    MsgBox::QueueDialog([=](QDialog *d) {
        auto *form = qobject_cast<Tscan_form *>(d);
        if (!form)
            return int(QDialog::Rejected);
        if (shown)
            *shown = true;
        // The controls are filled in only once the device's options are known; after 20 s without
        // them the dialog is rejected and the scan counts as cancelled.
        if (!QTest::qWaitFor([form] { return form->OptionsReady(); }, 20000))
            return int(QDialog::Rejected);
        if (prepare)
            prepare(form);
        // Sets a Rejected baseline first, so the returned result can be Accepted only if the
        // finished scan itself accepts the form.
        form->setResult(QDialog::Rejected);
        form->scan_btn->click();
        if (during)
            during(form);
        // Up to 60 s for the whole acquisition; the hook then hands back whatever result the form
        // ended with.
        if (!QTest::qWaitFor([form] { return !form->Scanning(); }, 60000))
            return int(QDialog::Rejected);
        return form->result();
    });
}

} // namespace

// Each test gets a fresh store, window, name dialog and command object from init(), and cleanup()
// destroys them again.
class tst_scan_commands : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<StoreFixture> fx_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<Tnd_props> nd_props_;
    std::unique_ptr<xScanCommands> scan_;
    // Read by host.target each time a document is stored, so a test could change it before
    // scanning.
    bool compress_ = true;
    // Numbers the database directories so each test starts empty: the third test run uses db3.
    int sources_ = 0;

    // Number of rows in the doc table; zero after any command that stored nothing.
    int docs() const { return fx_->count(u"doc"_s); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selectSource();
    void onePageStored();
    void noFolder();
    void nameDialogCancelled();
    void cancelledHalfWay();
    void scannerStopsAnswering();
    void feederPagesAsOnePdf();
    void flatbedPagesAsOnePdf();
    void recognitionShowsNoBox();
};

void tst_scan_commands::initTestCase()
{
    // Qt's test mode points the standard locations at test directories, so settings written during
    // the run stay out of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(UseSaneTestBackend(dir_.filePath(u"sane"_s)));
}

void tst_scan_commands::init()
{
    MsgBox::ClearHooks();
    MsgBox::SetUnattended(true);
    TestSource local;
    local.name = u"sqlite"_s;
    local.db_type = DataSourceType::Local;
    // The counter is pre-incremented, so the first test gets db1.
    local.location = dir_.filePath(u"db%1"_s.arg(++sources_));
    QDir().mkpath(local.location);
    fx_ = std::make_unique<StoreFixture>(local);
    window_ = std::make_unique<QWidget>();
    nd_props_ = std::make_unique<Tnd_props>();
    compress_ = true;
    xScanHost host;
    host.has_store = [] { return true; };
    // Captures this rather than the flag's value, so the target reflects compress_ at the moment
    // of storing.
    host.target = [this] { return fx_->target(compress_); };
    scan_ = std::make_unique<xScanCommands>(window_.get(), *nd_props_, host);
    // Leaves the unique_ptr as its only owner; a QObject parent would also delete its children.
    scan_->setParent(nullptr);
    // Generous stall limit for the slow offscreen scans; scannerStopsAnswering lowers it on
    // purpose.
    scan_->scan_form()->stall_timeout_ms = 20000;
}

void tst_scan_commands::cleanup()
{
    // Reverse of creation order: scan_ was built from the window and the name dialog, so it goes
    // before them, and the store goes last.
    scan_.reset();
    nd_props_.reset();
    window_.reset();
    fx_.reset();
    // Drops any queued answers that were not used, so they cannot leak into the next test.
    MsgBox::ClearHooks();
}

void tst_scan_commands::selectSource()
{
    MsgBox::QueueDialog([](QDialog *d) {
        auto *src = qobject_cast<Tscan_src *>(d);
        // Waits until device discovery has finished, so the list counted below is complete.
        if (!src || !QTest::qWaitFor([src] { return !src->Discovering(); }, 20000))
            return int(QDialog::Rejected);
        // Asked even though the answer could be guessed: vendor, model and type of each device.
        if (src->dev_list->topLevelItemCount() != 2 ||
            src->dev_list->topLevelItem(1)->text(3) != u"test:1"_s ||
            src->dev_list->topLevelItem(1)->text(2) != u"virtual device"_s)
            return int(QDialog::Rejected);
        // Choosing row 1 selects the second device, test:1.
        src->dev_list->setCurrentItem(src->dev_list->topLevelItem(1));
        return int(QDialog::Accepted);
    });
    scan_->SelectSource1Click();
    QCOMPARE(scan_->ChosenDevice(), u"test:1"_s);

    // Cancel keeps the choice made before; it is offered first the next time.
    MsgBox::QueueDialog([](QDialog *d) {
        auto *src = qobject_cast<Tscan_src *>(d);
        if (!QTest::qWaitFor([src] { return !src->Discovering(); }, 20000))
            return int(QDialog::Accepted);
        // Rejects only when test:1 is preselected; any other preselection accepts, which changes
        // the choice and makes the comparison below fail.
        return src->SelectedDevice() == u"test:1"_s ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    scan_->SelectSource1Click();
    QCOMPARE(scan_->ChosenDevice(), u"test:1"_s);
}

void tst_scan_commands::onePageStored()
{
    // Records each DocumentAdded emission; exactly one is expected, carrying the new id.
    QSignalSpy added(scan_.get(), &xScanCommands::DocumentAdded);
    QueueName(u"Receipt"_s, u"from the shop\nkept for the warranty"_s);
    // Two devices and none chosen: the chooser is asked.
    MsgBox::QueueDialog([](QDialog *d) {
        auto *src = qobject_cast<Tscan_src *>(d);
        src->dev_list->setCurrentItem(src->dev_list->topLevelItem(0));
        return int(QDialog::Accepted);
    });
    // 100 dpi keeps the page small and gives the size checks below exact numbers.
    QueueScan([](Tscan_form *f) { f->res_box->setCurrentText(u"100"_s); });
    const int id = scan_->Scan1Click(kTestFolder);
    QVERIFY(id > 0);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().first().toInt(), id);
    QVERIFY(MsgBox::Recorded().isEmpty());

    // Stored as JPEG at quality 90 and never compressed, while the entry records the setting.
    QCOMPARE(fx_->docValue(id, u"name"_s).toString(), kImageClassName);
    QCOMPARE(fx_->docValue(id, u"compressed"_s).toInt(), 0);
    const QByteArray blob = fx_->blob(id);
    QVERIFY(blob.startsWith("\xff\xd8"));
    QVERIFY(blob.contains(kQuality90Luma));
    const QImage stored = QImage::fromData(blob, "JPEG");
    // 80 / 25.4 × 100 = 314.96, rounded to 315 pixels, and one pixel either way is accepted.
    QVERIFY(qAbs(stored.width() - qRound(80 / 25.4 * 100)) <= 1); // 80 mm at the 100 dpi chosen
    // Dots per metre times 0.0254 gives dots per inch: 100 dpi is about 3937 per metre, and 3937 ×
    // 0.0254 = 99.998 rounds to 100.
    QCOMPARE(qRound(stored.dotsPerMeterX() * 0.0254), 100);
    // The entry keeps the compress setting (true from init) although the blob itself was stored
    // uncompressed.
    QCOMPARE(fx_->entryValue(id, u"compressed"_s).toInt(), 1);
    QCOMPARE(fx_->entryValue(id, u"doc_type"_s).toString(), u"Image"_s);
    QCOMPARE(fx_->entryValue(id, u"doc_name"_s).toString(), u"Receipt"_s);
    QCOMPARE(fx_->entryValue(id, u"notes"_s).toString(), u"from the shop\nkept for the warranty"_s);
    // The recorded size equals the stored blob's byte count.
    QCOMPARE(fx_->entryValue(id, u"doc_size"_s).toInt(), blob.size());
    QCOMPARE(QueryValue(fx_->link(), u"select folder_id from referenc where doc_id=%1"_s.arg(id)).toInt(),
             kTestFolder);
}

void tst_scan_commands::noFolder()
{
    bool shown = false;
    QueueScan({}, {}, &shown);
    // Folder 0 is refused before any dialog appears: the command returns 0, shows one warning, and
    // shown stays false.
    QCOMPARE(scan_->Scan1Click(0), 0);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text, u"You can not create document outside some foder"_s);
    QCOMPARE(MsgBox::Recorded().first().caption, u"Warning"_s);
    QCOMPARE(MsgBox::Recorded().first().icon, QMessageBox::Warning);
    QVERIFY(!shown);
    QCOMPARE(docs(), 0);
}

void tst_scan_commands::nameDialogCancelled()
{
    // This first hook answers the name dialog with Cancel.
    MsgBox::QueueDialog([](QDialog *) { return int(QDialog::Rejected); });
    bool shown = false;
    QueueScan({}, {}, &shown);
    // With a device already chosen the source chooser is not asked, so the only hooks needed are
    // the name and the scan.
    scan_->SetChosenDevice(u"test:0"_s);
    QCOMPARE(scan_->Scan1Click(kTestFolder), 0);
    QVERIFY(!shown); // nothing acquired
    QCOMPARE(docs(), 0);
}

void tst_scan_commands::cancelledHalfWay()
{
    scan_->SetChosenDevice(u"test:0"_s);
    QueueName(u"Half"_s);
    // At 150 dpi the page takes long enough to arrive that Cancel can come while it is still
    // scanning.
    QueueScan([](Tscan_form *f) { f->res_box->setCurrentText(u"150"_s); },
              [](Tscan_form *f) {
                  // The page is shown as it arrives; Cancel while it does.
                  QVERIFY(QTest::qWaitFor([f] { return !f->preview->pixmap().isNull(); }, 20000));
                  QVERIFY(f->Scanning());
                  f->cancel_btn->click();
              });
    // A cancelled scan returns 0, stores nothing and shows no message.
    QCOMPARE(scan_->Scan1Click(kTestFolder), 0);
    QCOMPARE(docs(), 0);
    QVERIFY(MsgBox::Recorded().isEmpty());
}

void tst_scan_commands::scannerStopsAnswering()
{
    scan_->SetChosenDevice(u"test:0"_s);
    // The test scanner sends a piece every 20 ms; 5 ms of silence is taken as a hung scanner.
    scan_->scan_form()->stall_timeout_ms = 5;
    QueueName(u"Hung"_s);
    QueueScan();
    QCOMPARE(scan_->Scan1Click(kTestFolder), 0);
    QCOMPARE(docs(), 0);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QVERIFY(MsgBox::Recorded().first().text.contains(u"stopped answering"_s));
    QVERIFY(MsgBox::Recorded().first().text.contains(u"Nothing was stored"_s));
}

void tst_scan_commands::feederPagesAsOnePdf()
{
    scan_->SetChosenDevice(u"test:1"_s);
    // Limits the feeder to three sheets, which gives the PDF's page count below.
    scan_->scan_form()->max_feeder_pages = 3;
    QueueName(u"Contract"_s);
    QueueScan([](Tscan_form *f) {
        // A PDF takes the feeder when the scanner has one.
        QCOMPARE(f->source_box->currentText(), u"Automatic Document Feeder"_s);
        f->res_box->setCurrentText(u"75"_s);
    });
    // ScanToPdfClick is used here, so the pages are joined into one PDF document.
    const int id = scan_->ScanToPdfClick(kTestFolder);
    QVERIFY(id > 0);
    QCOMPARE(fx_->docValue(id, u"name"_s).toString(), kPdfClassName);
    QCOMPARE(fx_->docValue(id, u"compressed"_s).toInt(), 0);
    QCOMPARE(fx_->entryValue(id, u"doc_type"_s).toString(), u"PDF Document"_s);
    // Loading the blob with Poppler shows it is a readable PDF and lets the test count its pages.
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(fx_->blob(id));
    QVERIFY(pdf);
    QCOMPARE(pdf->numPages(), 3);
    QCOMPARE(docs(), 1);
}

void tst_scan_commands::flatbedPagesAsOnePdf()
{
    scan_->SetChosenDevice(u"test:0"_s);
    QueueName(u"Letter"_s);
    QueueScan([](Tscan_form *f) {
        f->source_box->setCurrentText(u"Flatbed"_s);
        // The mode is picked by its item data, not by its shown text.
        f->mode_box->setCurrentIndex(f->mode_box->findData(int(xScanMode::Lineart)));
    });
    // "Scan another page?" after each page: once yes, then no.
    MsgBox::QueueAnswer(QMessageBox::Yes);
    MsgBox::QueueAnswer(QMessageBox::No);
    const int id = scan_->ScanToPdfClick(kTestFolder);
    QVERIFY(id > 0);
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(fx_->blob(id));
    QVERIFY(pdf);
    QCOMPARE(pdf->numPages(), 2);
    // Both prompts are recorded: Yes after the first page and No after the second, which gives the
    // two pages.
    QCOMPARE(MsgBox::Recorded().size(), 2);
    QCOMPARE(MsgBox::Recorded().first().text, u"Scan another page?"_s);
}

void tst_scan_commands::recognitionShowsNoBox()
{
    // The test is skipped when Tesseract's English data is not installed.
    FQ_REQUIRE_SERVICE(OcrAvailable(u"eng"_s), "Tesseract's English data");
    // The listener writes results while this test later reads them; the lock in both places keeps
    // those accesses apart.
    std::mutex mutex;
    QHash<int, xRecognitionResult> results;
    xTextRecognizer runner(DataSourceType::Local, fx_->db->Location(), u"eng"_s);
    runner.SetListener([&](int id, const xRecognitionResult &r) {
        std::lock_guard<std::mutex> lock(mutex);
        results.insert(id, r);
    });
    // A scan is queued for recognition by storing it; a document of another kind gets no text.
    scan_->SetChosenDevice(u"test:0"_s);
    QueueName(u"Scan"_s);
    QueueScan();
    const int scan = scan_->Scan1Click(kTestFolder);
    // An uncompressed target for the plain-text document that serves as the other kind.
    xDocTarget target = fx_->target(false);
    const int object =
        AddDocumentFromFile(target, WriteFile(dir_.filePath(u"notes.txt"_s), "plain text"), {}, kTestFolder);
    QueueTextRecognition(fx_->link(), {object});
    // Waits up to 60 s for the recognizer to finish both the scan and the text document.
    QVERIFY(runner.WaitIdle(60000));
    // The lock stays held for all the reads below.
    std::lock_guard<std::mutex> lock(mutex);
    QVERIFY(results.contains(scan));
    QVERIFY(results[scan].ok);
    // The text document is reported too, but as a failure with no text.
    QVERIFY(!results[object].ok);
    QVERIFY(results[object].text.isEmpty());
    QVERIFY(MsgBox::Recorded().isEmpty());
}

QTEST_MAIN(tst_scan_commands)
#include "tst_scan_commands.moc"
