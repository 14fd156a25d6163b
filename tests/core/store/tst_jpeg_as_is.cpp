// Tests of photos kept as their own bytes: a baseline JFIF or Exif JPEG is stored and exported byte for byte
// and shown upright for each Exif orientation; progressive and CMYK JPEGs are re-encoded as before.
#include "core/store/doc_export.h"
#include "core/store/ico_format.h"
#include "core/store/image_codec.h"
#include "support/exif_jpeg.h"
#include "support/store_test_util.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <Magick++.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kQuadrant[4] = {0xffdc1e1e, 0xff1ec81e, 0xff1e32c8, 0xffe6d21e}; // TL, TR, BL, BR
// Other colours for a thumbnail, so an icon shows which picture it was made from.
constexpr QRgb kThumbQuadrant[4] = {0xffe678e6, 0xff1ee6e6, 0xff8c8c8c, 0xffffffff};

// The upright picture: 48 x 32 (or `scale` times that), a colour per quadrant, so every turn and mirror
// shows.
QImage Upright(const QRgb (&colours)[4] = kQuadrant, int scale = 1)
{
    QImage image(48 * scale, 32 * scale, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours[(y < image.height() / 2 ? 0 : 2) + (x < image.width() / 2 ? 0 : 1)]);
    return image;
}

QImage Turned(const QImage &image, int degrees)
{
    return image.transformed(QTransform().rotate(degrees));
}

// The pixels a camera writes for orientation o so that a viewer following the tag shows `upright`.
QImage AsWritten(const QImage &upright, int o)
{
    switch (o) {
    case 2:
        return upright.mirrored(true, false);
    case 3:
        return Turned(upright, 180);
    case 4:
        return upright.mirrored(false, true);
    case 5: // transpose: its own inverse
        return Turned(upright, 90).mirrored(true, false);
    case 6: // shown turned 90 degrees clockwise
        return Turned(upright, 270);
    case 7: // transverse: its own inverse
        return Turned(upright, 90).mirrored(false, true);
    case 8: // shown turned 270 degrees clockwise
        return Turned(upright, 90);
    default:
        return upright;
    }
}

QByteArray QtJpeg(const QImage &image, bool progressive)
{
    return exif_jpeg::Jpeg(image, 95, progressive);
}

bool Near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 40 && qAbs(qGreen(a) - qGreen(b)) <= 40 &&
           qAbs(qBlue(a) - qBlue(b)) <= 40;
}

bool LooksUpright(const QImage &image, const QRgb (&colours)[4] = kQuadrant)
{
    if (image.size() != QSize(48, 32))
        return false;
    return Near(image.pixel(10, 8), colours[0]) && Near(image.pixel(38, 8), colours[1]) &&
           Near(image.pixel(10, 24), colours[2]) && Near(image.pixel(38, 24), colours[3]);
}

// The opaque part of an icon (the picture, centred on a transparent square) at the picture's size.
QImage IconPicture(const QImage &icon)
{
    int top = 0, bottom = icon.height() - 1;
    while (top < bottom && qAlpha(icon.pixel(icon.width() / 2, top)) < 128)
        ++top;
    while (bottom > top && qAlpha(icon.pixel(icon.width() / 2, bottom)) < 128)
        --bottom;
    return icon.copy(0, top, icon.width(), bottom - top + 1)
        .convertToFormat(QImage::Format_RGB32)
        .scaled(48, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_jpeg_as_is : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void keptAndUpright_data();
    void keptAndUpright();
    void iconFromCameraThumbnail_data();
    void iconFromCameraThumbnail();
    void reencoded_data();
    void reencoded();
    void wholeOrCut_data();
    void wholeOrCut();
};

void tst_jpeg_as_is::keptAndUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("compress");
    QTest::newRow("JFIF only") << 0 << false;
    for (int o = 1; o <= 8; ++o)
        QTest::newRow(qPrintable(u"Exif orientation %1"_s.arg(o))) << o << (o == 6);
}

void tst_jpeg_as_is::keptAndUpright()
{
    QFETCH(int, orientation);
    QFETCH(bool, compress);
    const TestSource source = AllTestSources(scratch_.path()).first();
    StoreFixture fx(source);
    const QByteArray plain = QtJpeg(AsWritten(Upright(), orientation), false);
    const QByteArray photo = orientation == 0 ? plain : exif_jpeg::WithExif(plain, orientation);
    QVERIFY(IsStorableJpeg(photo));
    const QString path = scratch_.filePath(u"photo%1.jpg"_s.arg(orientation));
    WriteFile(path, photo);

    xDocTarget t = fx.target(compress);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    if (!compress)
        QCOMPARE(fx.blob(id), photo);

    // The preview's picture (decoded from the stored bytes) and the list's icon stand upright.
    QVERIFY(fx.saver->LoadDocument(id));
    QVERIFY(LooksUpright(fx.saver->image()));
    QVERIFY(LooksUpright(IconPicture(DecodeIco(fx.entryValue(id, u"l_icon"_s).toByteArray()))));

    // Exported as JPEG: the same bytes, metadata and all; as PNG: upright pixels.
    const QString out = scratch_.filePath(u"out%1.jpg"_s.arg(orientation));
    QVERIFY(ExportDocument(*fx.saver, id, out, true));
    QCOMPARE(ReadAll(out), photo);
    const QString png = scratch_.filePath(u"out%1.png"_s.arg(orientation));
    QVERIFY(ExportDocument(*fx.saver, id, png, true));
    QVERIFY(LooksUpright(QImage(png)));
}

// A camera's embedded thumbnail gives the icons when it shows the whole photo (black bars cut off, turned
// as the photo is); any other thumbnail is passed over and the photo itself is decoded.
void tst_jpeg_as_is::iconFromCameraThumbnail_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QByteArray>("thumbnail"); // of the picture as written for the orientation
    QTest::addColumn<bool>("from_thumbnail");
    const QImage alt = Upright(kThumbQuadrant, 4);
    for (int o : {1, 3, 6, 8}) {
        // 3:2 photos: cameras add bars above and below (or beside, for a photo written turned).
        QTest::newRow(qPrintable(u"barred thumbnail, orientation %1"_s.arg(o)))
            << o << exif_jpeg::CameraThumbnail(AsWritten(alt, o)) << true;
        QTest::newRow(qPrintable(u"thumbnail of the same proportions, orientation %1"_s.arg(o)))
            << o << exif_jpeg::Jpeg(AsWritten(alt, o)) << true;
    }
    QImage grey_bars(160, 120, QImage::Format_RGB32);
    grey_bars.fill(QColor(128, 128, 128));
    QPainter(&grey_bars).drawImage(QRect(0, 7, 160, 106), alt);
    QTest::newRow("bars that are not black (another picture)") << 1 << exif_jpeg::Jpeg(grey_bars) << false;
    QTest::newRow("square thumbnail (a cropped photo)")
        << 1 << exif_jpeg::Jpeg(alt.scaled(160, 160)) << false;
    QTest::newRow("too small") << 1 << exif_jpeg::Jpeg(alt.scaled(48, 32)) << false;
    QTest::newRow("not a JPEG") << 1 << QByteArray("\xff\xd8 not a picture at all") << false;
}

void tst_jpeg_as_is::iconFromCameraThumbnail()
{
    QFETCH(int, orientation);
    QFETCH(QByteArray, thumbnail);
    QFETCH(bool, from_thumbnail);
    const QByteArray photo = exif_jpeg::WithExif(
        QtJpeg(AsWritten(Upright(kQuadrant, 10), orientation), false), orientation, thumbnail);
    QVERIFY(IsStorableJpeg(photo));
    const QString path = scratch_.filePath(u"camera.jpg"_s);
    WriteFile(path, photo);
    const TestSource source = AllTestSources(scratch_.path()).first();
    StoreFixture fx(source);
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    QCOMPARE(fx.blob(id), photo);
    const QImage icon = IconPicture(DecodeIco(fx.entryValue(id, u"l_icon"_s).toByteArray()));
    if (from_thumbnail)
        QVERIFY(LooksUpright(icon, kThumbQuadrant));
    else
        QVERIFY(LooksUpright(icon));
    // No bar is left in the icon.
    QVERIFY(qGray(icon.pixel(24, 1)) > 60 && qGray(icon.pixel(24, 30)) > 60);
}

void tst_jpeg_as_is::reencoded_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::newRow("progressive") << QtJpeg(Upright(), true);
    Magick::Image cmyk(Magick::Geometry(48, 32), Magick::Color("red"));
    cmyk.colorSpace(Magick::CMYKColorspace);
    cmyk.magick("JPEG");
    Magick::Blob blob;
    cmyk.write(&blob);
    QTest::newRow("CMYK") << QByteArray(static_cast<const char *>(blob.data()), qsizetype(blob.length()));
    // A scan with neither header is not known to be a stored form every reader takes.
    const QByteArray jfif = QtJpeg(Upright(), false);
    const qsizetype app0 = 2 + ((uchar(jfif[4]) << 8) | uchar(jfif[5])) + 2;
    QTest::newRow("no JFIF or Exif header") << jfif.left(2) + jfif.mid(app0);
}

void tst_jpeg_as_is::reencoded()
{
    QFETCH(QByteArray, jpeg);
    QVERIFY(IsJpeg(jpeg));
    QVERIFY(!IsStorableJpeg(jpeg));
    const TestSource source = AllTestSources(scratch_.path()).first();
    StoreFixture fx(source);
    const QString path = scratch_.filePath(u"%1.jpg"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    WriteFile(path, jpeg);
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    const QByteArray stored = fx.blob(id);
    QVERIFY(stored != jpeg);
    QVERIFY(IsStorableJpeg(stored)); // the stored form: baseline JFIF, 8-bit colour
    QVERIFY(fx.saver->LoadDocument(id));
    QCOMPARE(fx.saver->image().size(), QSize(48, 32));
}

// Whether a JPEG reaches its end: also when a thumbnail (a whole JPEG of its own, with its own scan and
// end marker) rides in the Exif segment, and when bytes follow the end marker.
void tst_jpeg_as_is::wholeOrCut_data()
{
    const QByteArray photo = QtJpeg(Upright(), false);
    const QByteArray thumb = QtJpeg(Upright().scaled(12, 8), false);
    QByteArray segment = QByteArray::fromHex("ffe1");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + thumb;
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xff);
    const QByteArray with_thumb = photo.left(2) + segment + payload + photo.mid(2);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    QTest::newRow("whole") << photo << true;
    QTest::newRow("cut") << photo.left(photo.size() - 40) << false;
    QTest::newRow("bytes after the end") << photo + QByteArray(100, '\0') << true;
    QTest::newRow("thumbnail, whole") << with_thumb << true;
    QTest::newRow("thumbnail, photo cut") << with_thumb.left(with_thumb.size() - 40) << false;
    QTest::newRow("no scan") << photo.left(20) << false;
}

void tst_jpeg_as_is::wholeOrCut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QCOMPARE(JpegIsWhole(bytes), whole);
}

QTEST_GUILESS_MAIN(tst_jpeg_as_is)
#include "tst_jpeg_as_is.moc"
