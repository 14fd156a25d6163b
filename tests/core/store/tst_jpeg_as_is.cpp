// Tests of photos kept as their own bytes: a baseline JFIF or Exif JPEG is stored and exported byte for byte
// and shown upright for each Exif orientation; progressive and CMYK JPEGs are re-encoded as before.
#include "core/store/doc_edit.h"
#include "core/store/ico_format.h"
#include "core/store/image_codec.h"
#include "support/store_test_util.h"

#include <QBuffer>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <Magick++.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kQuadrant[4] = {0xffdc1e1e, 0xff1ec81e, 0xff1e32c8, 0xffe6d21e}; // TL, TR, BL, BR

// The upright picture: 48 x 32, a colour per quadrant, so every turn and mirror shows.
QImage Upright()
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            image.setPixel(x, y, kQuadrant[(y < 16 ? 0 : 2) + (x < 24 ? 0 : 1)]);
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
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot write the JPEG fixture");
    return out;
}

// An Exif segment holding only the orientation tag (big-endian TIFF, one IFD entry), put after the SOI.
QByteArray WithOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008"    // "MM", 42, first IFD at 8
                                          "0001"                // one entry
                                          "011200030000000100") // Orientation, SHORT, count 1
                      + char(orientation) +
                      QByteArray::fromHex("0000"
                                          "00000000");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xff);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

bool Near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 40 && qAbs(qGreen(a) - qGreen(b)) <= 40 &&
           qAbs(qBlue(a) - qBlue(b)) <= 40;
}

bool LooksUpright(const QImage &image)
{
    if (image.size() != QSize(48, 32))
        return false;
    return Near(image.pixel(10, 8), kQuadrant[0]) && Near(image.pixel(38, 8), kQuadrant[1]) &&
           Near(image.pixel(10, 24), kQuadrant[2]) && Near(image.pixel(38, 24), kQuadrant[3]);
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
    const QByteArray photo = orientation == 0 ? plain : WithOrientation(plain, orientation);
    QVERIFY(IsStorableJpeg(photo));
    const QString path = scratch_.filePath(u"photo%1.jpg"_s.arg(orientation));
    WriteFile(path, photo);

    xDocTarget t = fx.target(compress);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    if (!compress)
        QCOMPARE(fx.blob(id), photo);

    // The preview's picture (decoded from the stored bytes) and the list's icon stand upright.
    QVERIFY(fx.saver->LoadDocument(id));
    QVERIFY(LooksUpright(fx.saver->image));
    QVERIFY(LooksUpright(IconPicture(DecodeIco(fx.entryValue(id, u"l_icon"_s).toByteArray()))));

    // Exported as JPEG: the same bytes, metadata and all; as PNG: upright pixels.
    const QString out = scratch_.filePath(u"out%1.jpg"_s.arg(orientation));
    QVERIFY(ExportDocument(*fx.saver, id, out, true));
    QCOMPARE(ReadAll(out), photo);
    const QString png = scratch_.filePath(u"out%1.png"_s.arg(orientation));
    QVERIFY(ExportDocument(*fx.saver, id, png, true));
    QVERIFY(LooksUpright(QImage(png)));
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
    QCOMPARE(fx.saver->image.size(), QSize(48, 32));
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
