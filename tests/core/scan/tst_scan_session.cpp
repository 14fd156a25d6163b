// Tests of scanning through SANE's test backend: the device list and options, one page in each mode, the
// feeder's pages, Cancel half-way, a scanner that stops answering, and scanned pages made into one PDF.
#include "core/scan/page_assembler.h"
#include "core/scan/sane_devices.h"
#include "core/scan/scan_pdf.h"
#include "core/scan/scan_session.h"
#include "core/shell/errors.h"
#include "support/sane_test_env.h"

#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace {

// The feeder's source name as the test backend lists it; deviceOptions expects FeederSource to
// pick it out of test:1's sources, and feederPages scans from it.
const QString kFeeder = u"Automatic Document Feeder"_s;

// Everything RunToEnd gathers from one session. pages and dpis grow together, so the same index
// gives a page and its resolution in arrival order.
struct Outcome
{
    QList<QImage> pages;
    QList<int> dpis;
    // Stays None if the session never sends Finished, Failed or Cancelled before the loop stops,
    // so an end check against a real event then fails.
    xScanEvent::Type end = xScanEvent::None;
    QString message;
    // Counted before on_progress runs, so a test can check that the picture arrived in pieces.
    int progress_events = 0;
};

// Runs the session to its end; on_progress may act on each progress event (Cancel it, say).
Outcome RunToEnd(xScanSession &session, const std::function<void(xScanSession &)> &on_progress = {})
{
    Outcome o;
    // Start comes before any Next; after it the session is polled one event at a time.
    session.Start();
    QElapsedTimer clock;
    clock.start();
    // The 60-second limit stops the loop if the session never ends, so a hung scanner fails the
    // test instead of blocking it.
    while (!session.Ended() && clock.elapsed() < 60000) {
        xScanEvent e = session.Next(100);
        switch (e.type) {
        case xScanEvent::Progress:
            ++o.progress_events;
            // An empty std::function means no action; calling it would throw
            // std::bad_function_call.
            if (on_progress)
                on_progress(session);
            break;
        case xScanEvent::PageDone:
            o.pages.append(e.image);
            o.dpis.append(e.dpi);
            break;
        // The three end events all end up here; the loop still runs until Ended, and a later end
        // event would overwrite these fields.
        case xScanEvent::Finished:
        case xScanEvent::Failed:
        case xScanEvent::Cancelled:
            o.end = e.type;
            o.message = e.message;
            break;
        default:
            break;
        }
    }
    return o;
}

// A small grey flatbed scan at 50 dpi on test:0; tests change single fields from this base.
xScanSettings Settings(const QString &device = u"test:0"_s)
{
    xScanSettings s;
    s.device = device;
    s.resolution = 50;
    s.mode = xScanMode::Gray;
    s.source = u"Flatbed"_s;
    return s;
}

} // namespace

// dir_ holds the folder given to UseSaneTestBackend and lives as long as the test object, so the
// backend's files stay for every test.
class tst_scan_session : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Runs once before the first test; if the backend cannot be set up, this check fails.
    void initTestCase() { QVERIFY(UseSaneTestBackend(dir_.filePath(u"sane"_s))); }

    void deviceList();
    void deviceOptions();
    void onePage_data();
    void onePage();
    void feederPages_data();
    void feederPages();
    void cancelHalfWay();
    void scannerStopsAnswering();
    void unknownDevice();
    void pdfOfPages();
    void assembler_data();
    void assembler();
    void modeNames();
};

// The test backend lists exactly two devices, test:0 then test:1, in that order.
void tst_scan_session::deviceList()
{
    const QList<xScanDevice> devices = ListScanDevices();
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices[0].name, u"test:0"_s);
    QCOMPARE(devices[1].name, u"test:1"_s);
    QVERIFY(!devices[0].vendor.isEmpty());
    QVERIFY(!devices[0].model.isEmpty());
    QCOMPARE(devices[0].type, u"virtual device"_s);
    // Caption must contain the model; the test does not fix the rest of its wording.
    QVERIFY(devices[0].Caption().contains(devices[0].model));
}

void tst_scan_session::deviceOptions()
{
    // test:1 is the device that feederPages scans from the feeder.
    const xDeviceOptions o = ReadDeviceOptions(u"test:1"_s);
    QVERIFY(o.sources.contains(u"Flatbed"_s));
    QVERIFY(o.sources.contains(kFeeder));
    QCOMPARE(FeederSource(o.sources), kFeeder);
    QVERIFY(o.resolutions.contains(150));
    // The current resolution must be one of the offered ones.
    QVERIFY(o.resolutions.contains(o.resolution));
    QVERIFY(o.modes.contains(u"Gray"_s));
    QVERIFY(o.modes.contains(u"Color"_s));
}

void tst_scan_session::onePage_data()
{
    // Mode and format are passed as int so the data columns need no metatype registration; onePage
    // casts them back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("format");
    QTest::newRow("colour") << int(xScanMode::Color) << 50 << int(QImage::Format_RGB32);
    QTest::newRow("grey") << int(xScanMode::Gray) << 75 << int(QImage::Format_Grayscale8);
    // The test scanner has no line art: grey is made black and white.
    QTest::newRow("line art") << int(xScanMode::Lineart) << 50 << int(QImage::Format_Mono);
}

void tst_scan_session::onePage()
{
    QFETCH(int, mode);
    QFETCH(int, resolution);
    QFETCH(int, format);
    xScanSettings s = Settings();
    s.mode = xScanMode(mode);
    s.resolution = resolution;
    xScanSession session(s);
    const Outcome o = RunToEnd(session);
    QCOMPARE(o.end, xScanEvent::Finished);
    QCOMPARE(o.pages.size(), 1);
    const QImage &page = o.pages.first();
    QCOMPARE(int(page.format()), format);
    QCOMPARE(o.dpis.first(), resolution);
    // 80 by 100 mm at the resolution.
    QVERIFY(qAbs(page.width() - qRound(80 / 25.4 * resolution)) <= 1);
    QVERIFY(qAbs(page.height() - qRound(100 / 25.4 * resolution)) <= 1);
    // The image stores its resolution in dots per metre. 50 dpi is about 1968.5, and 1968.5 *
    // 0.0254 rounds back to 50.
    QCOMPARE(qRound(page.dotsPerMeterX() * 0.0254), resolution);
    QVERIFY(o.progress_events > 0); // the page was shown while it arrived
}

void tst_scan_session::feederPages_data()
{
    QTest::addColumn<int>("max_pages");
    QTest::addColumn<int>("expected");
    QTest::newRow("three of the feeder") << 3 << 3;
    // max_pages 0 sets no limit, so the scan runs until the feeder is empty.
    QTest::newRow("until it is empty") << 0 << 10; // the test scanner's feeder holds ten pages
}

void tst_scan_session::feederPages()
{
    QFETCH(int, max_pages);
    QFETCH(int, expected);
    xScanSettings s = Settings(u"test:1"_s);
    s.source = kFeeder;
    s.max_pages = max_pages;
    // 25 dpi keeps ten feeder pages quick.
    s.resolution = 25;
    xScanSession session(s);
    const Outcome o = RunToEnd(session);
    QCOMPARE(o.end, xScanEvent::Finished);
    QCOMPARE(o.pages.size(), expected);
}

void tst_scan_session::cancelHalfWay()
{
    xScanSettings s = Settings();
    // 150 dpi makes the page large enough that progress events arrive before it is done; the
    // lambda calls Cancel on every one of them.
    s.resolution = 150;
    xScanSession session(s);
    const Outcome o = RunToEnd(session, [](xScanSession &running) { running.Cancel(); });
    QCOMPARE(o.end, xScanEvent::Cancelled);
    // No PageDone may arrive for a page cancelled mid-way.
    QVERIFY(o.pages.isEmpty());

    // The scanner is free again afterwards.
    xScanSession next(Settings());
    // A new session on the same device must still deliver its page after the cancelled one.
    QCOMPARE(RunToEnd(next).pages.size(), 1);
}

void tst_scan_session::scannerStopsAnswering()
{
    // Pieces arrive every 20 ms; a watchdog of 5 ms takes that silence as a hung scanner.
    xScanSettings s = Settings();
    // All other settings stay as in Settings(), so only the watchdog makes this scan fail.
    s.stall_timeout_ms = 5;
    xScanSession session(s);
    const Outcome o = RunToEnd(session);
    QCOMPARE(o.end, xScanEvent::Failed);
    // The failure is checked by the words of its message, so this text must stay in the session's
    // message.
    QVERIFY(o.message.contains(u"stopped answering"_s));
    QVERIFY(o.pages.isEmpty());
}

void tst_scan_session::unknownDevice()
{
    // test:99 is not one of the two devices the backend lists.
    xScanSession session(Settings(u"test:99"_s));
    const Outcome o = RunToEnd(session);
    QCOMPARE(o.end, xScanEvent::Failed);
    QVERIFY(o.message.contains(u"test:99"_s));
    // ReadDeviceOptions reports the same unknown device by throwing xError, not through an event.
    QVERIFY_THROWS_EXCEPTION(xError, ReadDeviceOptions(u"test:99"_s));
}

void tst_scan_session::pdfOfPages()
{
    QImage colour(160, 200, QImage::Format_RGB32);
    colour.fill(Qt::darkCyan);
    QImage art(100, 100, QImage::Format_Mono);
    art.fill(1);
    const QList<xScannedPage> pages = {
        {colour, 100}, {art, 50}, {colour.convertToFormat(QImage::Format_Grayscale8), 200}};
    const QByteArray pdf = PdfFromScannedPages(pages);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    QVERIFY(doc);
    QCOMPARE(doc->numPages(), 3);
    // Each page is its picture's size on paper: pixels / dpi inches.
    QCOMPARE(doc->page(0)->pageSizeF(), QSizeF(160 * 72.0 / 100, 200 * 72.0 / 100));
    // 100 pixels at 50 dpi is 2 inches, which is 144 points each way.
    QCOMPARE(doc->page(1)->pageSizeF(), QSizeF(144, 144));
    // At 100 dpi the 1.6 by 2 inch page renders about 160 by 200 pixels, so (80, 100) is its
    // centre, away from any edge.
    const QImage shown = doc->page(0)->renderToImage(100, 100);
    // JPEG keeps the colour within a step or two.
    const QRgb c = shown.pixel(80, 100), want = QColor(Qt::darkCyan).rgb();
    QVERIFY(qAbs(qRed(c) - qRed(want)) <= 3 && qAbs(qGreen(c) - qGreen(want)) <= 3 &&
            qAbs(qBlue(c) - qBlue(want)) <= 3);
    const QImage white = doc->page(1)->renderToImage(50, 50);
    // The rendered centre must have the same grey as the one-bit picture's own pixel, whatever
    // colour index 1 shows.
    QCOMPARE(qGray(white.pixel(50, 50)), qGray(art.pixel(50, 50)));
    // An empty list of pages is an error, not an empty PDF.
    QVERIFY_THROWS_EXCEPTION(xError, PdfFromScannedPages({}));
}

void tst_scan_session::assembler_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("depth");
    // The frames of one row are concatenated; assembler divides them evenly by the frame count.
    QTest::addColumn<QByteArray>("bytes"); // the frames of a 2 by 2 page, one after another
    QTest::addColumn<QList<QRgb>>("pixels");
    const QRgb k = qRgb(0, 0, 0), w = qRgb(255, 255, 255);
    // One-bit grey: 1 is black. Lines are padded to whole bytes.
    QTest::newRow("1-bit grey") << int(xFrameFormat::Gray) << 1 << QByteArray::fromHex("8040")
                                << QList<QRgb>{k, w, w, k};
    QTest::newRow("8-bit grey") << int(xFrameFormat::Gray) << 8 << QByteArray::fromHex("00ff8010")
                                << QList<QRgb>{k, w, qRgb(128, 128, 128), qRgb(16, 16, 16)};
    // Each value is appended in the host's byte order through reinterpret_cast: 8 bytes, 4 per
    // line.
    QByteArray sixteen;
    for (quint16 v : {quint16(0xffff), quint16(0x0000), quint16(0x8000), quint16(0x10ff)})
        sixteen.append(reinterpret_cast<const char *>(&v), 2);
    // The expected greys keep the top 8 bits: 0x8000 gives 128 and 0x10ff gives 16.
    QTest::newRow("16-bit grey") << int(xFrameFormat::Gray) << 16 << sixteen
                                 << QList<QRgb>{w, k, qRgb(128, 128, 128), qRgb(16, 16, 16)};
    // fromHex skips the spaces; 12 bytes, 3 per pixel, 6 per line.
    QTest::newRow("8-bit colour") << int(xFrameFormat::Rgb) << 8
                                  << QByteArray::fromHex("ff0000 00ff00 0000ff ffffff")
                                  << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), w};
    // Three frames, red, green and blue.
    QTest::newRow("three passes") << int(xFrameFormat::Red) << 8
                                  << QByteArray::fromHex("ff000000 00ff0000 0000ff00")
                                  << QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), k};
}

void tst_scan_session::assembler()
{
    QFETCH(int, kind);
    QFETCH(int, depth);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QRgb>, pixels);
    xPageAssembler page;
    // Only the Red kind starts a three-pass page; every other kind is a single frame.
    const int frames = kind == xFrameFormat::Red ? 3 : 1;
    // For three passes this is 12 / 3 = 4 bytes; single-frame rows keep their whole length.
    const qsizetype frame_size = bytes.size() / frames;
    for (int f = 0; f < frames; ++f) {
        xFrameFormat fmt;
        // kind + f walks Red and the two enumerators after it, so this relies on the three pass
        // kinds being consecutive.
        fmt.kind = xFrameFormat::Kind(kind + f);
        // Only the last frame is marked last; PageComplete is checked after that frame ends.
        fmt.last_frame = f == frames - 1;
        fmt.pixels_per_line = 2;
        fmt.lines = 2;
        fmt.depth = depth;
        // Every page has two lines, so a frame's bytes split in half: 1-bit gives 1 byte per line,
        // 16-bit gives 4.
        fmt.bytes_per_line = int(frame_size / 2);
        page.BeginFrame(fmt);
        // One byte at a time: lines are put together whatever the pieces.
        for (qsizetype i = 0; i < frame_size; ++i)
            page.Add(bytes.constData() + f * frame_size + i, 1);
        page.EndFrame();
    }
    QVERIFY(page.PageComplete());
    const QImage img = page.TakeImage();
    QCOMPARE(img.size(), QSize(2, 2));
    // Row by row, in the same order as the pixels lists.
    const QList<QRgb> got = {img.pixel(0, 0), img.pixel(1, 0), img.pixel(0, 1), img.pixel(1, 1)};
    QCOMPARE(got, pixels);
}

void tst_scan_session::modeNames()
{
    xScanMode m = xScanMode::Color;
    // Lower-case "gray" is accepted.
    QVERIFY(ParseScanMode(u"gray"_s, &m));
    QCOMPARE(m, xScanMode::Gray);
    QVERIFY(ParseScanMode(u"Lineart"_s, &m));
    QCOMPARE(m, xScanMode::Lineart);
    // "Colour" parses as well, and its name comes back as "Color".
    QVERIFY(ParseScanMode(u"Colour"_s, &m));
    QCOMPARE(ScanModeName(m), u"Color"_s);
    // Only the return value is checked for an unknown name, not what is left in m.
    QVERIFY(!ParseScanMode(u"sepia"_s, &m));
    // A source counts as a feeder by its name: "ADF Duplex" does, "Flatbed" does not.
    QVERIFY(IsFeederSource(u"ADF Duplex"_s));
    QVERIFY(!IsFeederSource(u"Flatbed"_s));
    // 200 is 50 from 150 and 100 from 300, so 150 is the nearest.
    QCOMPARE(NearestResolution({75, 150, 300}, 200), 150);
}

// No GUI application is created; the tests use only QImage and Poppler rendering.
QTEST_GUILESS_MAIN(tst_scan_session)
#include "tst_scan_session.moc"
