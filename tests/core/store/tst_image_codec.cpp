// Tests of the image codecs: every readable format decodes a fixture made here, lying extensions fall back
// to the content, broken and oversized images give a null image, the stored JPEG's markers, and export.
#include "core/shell/errors.h"
#include "core/store/image_codec.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <Magick++.h>

using namespace Qt::StringLiterals;

namespace {

// The two colours are opaque and far apart in red (220 vs 30) and in blue (30 vs 200). The 24- and
// 40-level tolerances of Near therefore never confuse them.
constexpr QRgb kRed = 0xffdc1e1e;
constexpr QRgb kBlue = 0xff1e32c8;

// Left half red, right half blue: two colours survive every format, palettes included.
QImage TwoColours(int w, int h)
{
    // RGB32 is opaque, so formats without alpha keep the same pixels.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? kRed : kBlue);
    return image;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    // Each channel is compared within an inclusive tolerance; alpha is ignored.
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QByteArray QtBytes(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        qFatal("fixture: Qt cannot write %s", format);
    return out;
}

QByteArray MagickBytes(const QImage &image, const char *coder, bool rle = false)
{
    // Converting to ARGB32 gives 4 bytes per pixel with no row padding, so constBits is the
    // contiguous buffer ImageMagick reads. "BGRA" matches ARGB32's byte order in memory on
    // little-endian machines.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    Magick::Image m(size_t(argb.width()), size_t(argb.height()), "BGRA", Magick::CharPixel, argb.constBits());
    // Dropping the alpha channel lets each coder write an opaque image.
    m.matte(false);
    if (rle)
        m.compressType(Magick::RLECompression);
    m.magick(coder);
    Magick::Blob blob;
    m.write(&blob);
    // Copies the blob's bytes, so the result does not depend on the blob's lifetime.
    return QByteArray(static_cast<const char *>(blob.data()), qsizetype(blob.length()));
}

// A placeable Windows metafile of w x h units at 72 units per inch: a red rectangle over the whole area.
QByteArray Wmf(int w, int h)
{
    QByteArray b;
    auto w16 = [&b](int v) {
        char c[2];
        qToLittleEndian<quint16>(quint16(v), c);
        b.append(c, 2);
    };
    auto w32 = [&b](quint32 v) {
        char c[4];
        qToLittleEndian<quint32>(v, c);
        b.append(c, 4);
    };
    w32(0x9AC6CDD7); // placeable key
    w16(0);          // handle
    w16(0), w16(0), w16(w), w16(h);
    w16(72); // units per inch
    w32(0);
    // The checksum is the XOR of the ten 16-bit words written so far (bytes 0-19): the key (2),
    // handle (1), bounds (4), units per inch (1) and reserved (2).
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= qFromLittleEndian<quint16>(b.constData() + i);
    w16(sum);
    // Header: type 1 (memory), 9 words, version 3.0, 40 words in all, 1 object, largest record 7 words.
    w16(1), w16(9), w16(0x0300), w32(40), w16(1), w32(7), w16(0);
    // Each record is its size in 16-bit words (32 bits), its function, then its parameters in
    // reverse order; hence h is written before w. The record sizes 5+5+7+4+7+3 = 31 plus the
    // 9-word header give the 40 words declared above.
    w32(5), w16(0x020B), w16(0), w16(0);                 // SETWINDOWORG
    w32(5), w16(0x020C), w16(h), w16(w);                 // SETWINDOWEXT
    // A colour reference keeps red in the low byte, so 0x1e1edc gives 220, 30, 30, the channels of
    // kRed.
    w32(7), w16(0x02FC), w16(0), w32(0x1e1edc), w16(0);  // CREATEBRUSHINDIRECT, solid red
    w32(4), w16(0x012D), w16(0);                         // SELECTOBJECT
    w32(7), w16(0x041B), w16(h), w16(w), w16(0), w16(0); // RECTANGLE
    w32(3), w16(0);                                      // EOF
    return b;
}

// The markers of a JPEG stream up to the start of scan, with the payload of each segment.
QList<QPair<int, QByteArray>> JpegSegments(const QByteArray &jpeg)
{
    // After SOI, each segment is 0xff, a marker byte and a big-endian length that counts itself
    // but not the marker. The payload is therefore length - 2 bytes at pos + 4, and the next
    // marker is at pos + 2 + length. For example, an APP0 of length 16 has a 14-byte payload and
    // the next marker at pos + 18.
    QList<QPair<int, QByteArray>> segments;
    if (!jpeg.startsWith("\xff\xd8"))
        return segments;
    // SOI has no length field, so it is recorded with an empty payload.
    segments.append({0xd8, QByteArray()});
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size() && uchar(jpeg[pos]) == 0xff) {
        const int marker = uchar(jpeg[pos + 1]);
        const int length = qFromBigEndian<quint16>(jpeg.constData() + pos + 2);
        segments.append({marker, jpeg.mid(pos + 4, length - 2)});
        // Entropy-coded data follows SOS without a length, so the walk stops there. It also stops
        // when a byte is not 0xff or fewer than 4 bytes remain.
        if (marker == 0xda)
            break;
        pos += 2 + length;
    }
    return segments;
}

// A failing QVERIFY here records the failure but only returns from this helper; the caller carries
// on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class tst_image_codec : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString &name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        // Test mode keeps standard locations away from the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir_.isValid());
        // initTestCase runs once before the first test, so every test below uses the initialised
        // codecs.
        InitImageCodecs();
    }

    void namedFormat_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("format");
        // Extensions are matched without regard to case, and only the file name's last dot counts.
        // An empty result means the content decides, as for .jpeg and .mng.
        QTest::newRow("jpg") << u"/a/b.JpG"_s << QByteArray("jpeg");
        QTest::newRow("jpeg by content") << u"/a/b.jpeg"_s << QByteArray();
        QTest::newRow("tif") << u"/a/b.tif"_s << QByteArray("tiff");
        QTest::newRow("tiff") << u"/a/b.TIFF"_s << QByteArray("tiff");
        QTest::newRow("pcx") << u"/a/b.pcx"_s << QByteArray("pcx");
        QTest::newRow("tga") << u"/a/b.tga"_s << QByteArray("tga");
        QTest::newRow("wmf") << u"/a/b.wmf"_s << QByteArray("wmf");
        QTest::newRow("mng by content") << u"/a/b.mng"_s << QByteArray();
        QTest::newRow("dot in folder only") << u"/a.png/b"_s << QByteArray();
        QTest::newRow("no dot") << u"JPG"_s << QByteArray();
    }

    void namedFormat()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, format);
        QCOMPARE(NamedImageFormat(path), format);
    }

    void decodesEveryFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size");
        // Every row encodes the same 40 x 30 two-colour image.
        const QImage image = TwoColours(40, 30);
        const QSize size(40, 30);
        QTest::newRow("jpg") << u"a.jpg"_s << QtBytes(image, "JPEG") << size;
        QTest::newRow("jpeg") << u"a.jpeg"_s << QtBytes(image, "JPEG") << size;
        QTest::newRow("png") << u"a.png"_s << QtBytes(image, "PNG") << size;
        QTest::newRow("bmp") << u"a.bmp"_s << QtBytes(image, "BMP") << size;
        QTest::newRow("tif") << u"a.tif"_s << QtBytes(image, "TIFF") << size;
        QTest::newRow("tiff") << u"a.TIFF"_s << QtBytes(image, "TIFF") << size;
        QTest::newRow("gif") << u"a.gif"_s << MagickBytes(image, "GIF") << size;
        QTest::newRow("tga") << u"a.tga"_s << MagickBytes(image, "TGA") << size;
        QTest::newRow("tga rle") << u"a.tga"_s << MagickBytes(image, "TGA", true) << size;
        QTest::newRow("pcx") << u"a.pcx"_s << MagickBytes(image, "PCX") << size;
        QTest::newRow("mng") << u"a.mng"_s << MagickBytes(image, "MNG") << size;
        // At 72 units per inch, the 40 x 30 unit metafile is expected to render as 40 x 30 pixels.
        QTest::newRow("wmf") << u"a.wmf"_s << Wmf(40, 30) << size;
        // Extensions that lie or name nothing: the content decides.
        QTest::newRow("png named jpeg") << u"lie.jpeg"_s << QtBytes(image, "PNG") << size;
        QTest::newRow("png named jpg") << u"lie.jpg"_s << QtBytes(image, "PNG") << size;
        QTest::newRow("gif named bmp") << u"lie.bmp"_s << MagickBytes(image, "GIF") << size;
        QTest::newRow("pcx named dat") << u"lie.dat"_s << MagickBytes(image, "PCX") << size;
        QTest::newRow("wmf without extension") << u"drawing"_s << Wmf(40, 30) << size;
        QTest::newRow("mng named png") << u"lie.png"_s << MagickBytes(image, "MNG") << size;
    }

    void decodesEveryFormat()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QString path = Path(
            u"decode-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + u'-' + name);
        WriteFile(path, bytes);
        QString error;
        const QImage image = LoadImageFile(path, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), size);
        QVERIFY(Near(image.pixel(5, 15), kRed, 40));
        // The WMF fixture is red all over, so only its left sample is checked.
        if (!name.endsWith(u".wmf"_s) && name != u"drawing"_s)
            QVERIFY(Near(image.pixel(34, 15), kBlue, 40));
    }

    void brokenFilesGiveEmptyImage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray text("This is a letter, not a picture.\n");
        // The same text goes under every extension, so each format's decoder meets bytes that are
        // not a picture.
        for (const char *ext : {"jpg", "jpeg", "png", "bmp", "tif", "gif", "tga", "pcx", "mng", "wmf"})
            QTest::newRow(ext) << u"broken."_s + QLatin1String(ext) << text;
        QTest::newRow("empty file") << u"empty.png"_s << QByteArray();
        // A PCX header is 128 bytes, so 70 bytes does not even complete it.
        QTest::newRow("pcx header only") << u"short.pcx"_s << MagickBytes(TwoColours(40, 30), "PCX").left(70);
        // The marker "-" means nothing is written, so the file is missing.
        QTest::newRow("missing") << u"does-not-exist.png"_s << QByteArray("-");
    }

    void brokenFilesGiveEmptyImage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = Path(name);
        if (bytes != "-")
            WriteFile(path, bytes);
        QString error;
        const QImage image = LoadImageFile(path, &error);
        // A refused file must give a 0 x 0 null image and an error message, and the checked
        // variant must throw xError.
        QVERIFY(image.isNull());
        QCOMPARE(image.size(), QSize(0, 0));
        QVERIFY(!error.isEmpty());
        QVERIFY_THROWS_EXCEPTION(xError, LoadImageFileChecked(path));
    }

    void oversizedImagesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // Small files whose headers claim huge pictures: refused before the pixels are allocated.
        // GIF: logical screen and image of 20000 x 20000 (0x4e20), two-colour table, a few data bytes.
        const QByteArray gif("GIF89a\x20\x4e\x20\x4e\x80\0\0"
                             "\0\0\0\xff\xff\xff"
                             ",\0\0\0\0\x20\x4e\x20\x4e\0"
                             "\x02\x02\x44\x01\0;",
                             35);
        QTest::newRow("gif 20000 x 20000") << u"huge.gif"_s << gif;
        // BMP's width field sits at byte 18: the 14-byte file header plus the 4-byte info-header
        // size. The file still holds only 4 x 4 pixels.
        QByteArray wide = QtBytes(TwoColours(4, 4), "BMP");
        qToLittleEndian<qint32>(60000, wide.data() + 18);
        QTest::newRow("bmp 60000 wide") << u"wide.bmp"_s << wide;
        QByteArray pcx = MagickBytes(TwoColours(4, 4), "PCX");
        qToLittleEndian<quint16>(65000, pcx.data() + 8);  // right edge
        qToLittleEndian<quint16>(65000, pcx.data() + 10); // bottom edge
        // The PCX edges are inclusive, so 0 to 65000 spans 65001 pixels each way.
        QTest::newRow("pcx 65001 x 65001") << u"huge.pcx"_s << pcx;
    }

    void oversizedImagesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = Path(name);
        WriteFile(path, bytes);
        QString error;
        QVERIFY(LoadImageFile(path, &error).isNull());
        // The wording "too large" separates this refusal from a merely broken file; the checked
        // variant must carry the same words.
        QVERIFY2(error.contains(u"too large"_s), qPrintable(error));
        try {
            LoadImageFileChecked(path);
            QFAIL("no exception");
        } catch (const xError &e) {
            QVERIFY(e.message().contains(u"too large"_s));
        }
    }

    void storedJpegIsBaselineJfifQuality90()
    {
        // A PNG with transparency, as an imported image document is made.
        QImage source = TwoColours(64, 48).convertToFormat(QImage::Format_ARGB32);
        // One fully transparent corner tests how transparency is flattened.
        source.setPixel(0, 0, qRgba(0, 0, 0, 0));
        const QString png = Path(u"source.png"_s);
        QVERIFY(source.save(png, "PNG"));
        // The PNG is loaded from a file, then encoded, as for an imported image document.
        const QByteArray jpeg = EncodeJpeg(LoadImageFile(png));

        const auto segments = JpegSegments(jpeg);
        QVERIFY(segments.size() > 3);
        QCOMPARE(segments[0].first, 0xd8); // SOI
        QCOMPARE(segments[1].first, 0xe0); // APP0 first
        QVERIFY(segments[1].second.startsWith(QByteArray("JFIF\0", 5)));
        QList<int> markers;
        for (const auto &s : segments)
            markers.append(s.first);
        QVERIFY(markers.contains(0xc0)); // baseline
        // Markers 0xc1-0xcf other than 0xc4, 0xc8 and 0xcc are the non-baseline frame kinds
        // (progressive, lossless, arithmetic), and none may appear.
        for (int m = 0xc1; m <= 0xcf; ++m) {
            if (m != 0xc4 && m != 0xc8 && m != 0xcc)
                QVERIFY2(!markers.contains(m), qPrintable(u"frame marker %1"_s.arg(m, 0, 16)));
        }
        // The SOF payload holds precision (1 byte), height and width (2 big-endian bytes each),
        // then the component count.
        const QByteArray sof = segments[markers.indexOf(0xc0)].second;
        QCOMPARE(int(uchar(sof[0])), 8); // 8 bits per sample
        QCOMPARE(qFromBigEndian<quint16>(sof.constData() + 1), quint16(48));
        QCOMPARE(qFromBigEndian<quint16>(sof.constData() + 3), quint16(64));
        QCOMPARE(int(uchar(sof[5])), 3); // colour, not greyscale
        // Quality 90 scales the standard luminance table (16, 11, ...) to (3, 2, ...).
        const QByteArray dqt = segments[markers.indexOf(0xdb)].second;
        // Byte 0 is precision and table id; the 64 values follow in zig-zag order. At quality 90
        // the scale is 200 - 2*90 = 20 percent: (16*20 + 50)/100 = 3 and (11*20 + 50)/100 = 2.
        QCOMPARE(int(uchar(dqt[0])), 0); // 8-bit table 0
        QCOMPARE(int(uchar(dqt[1])), 3);
        QCOMPARE(int(uchar(dqt[2])), 2);

        QVERIFY(IsJpeg(jpeg));
        const QImage back = DecodeJpeg(jpeg);
        QCOMPARE(back.size(), QSize(64, 48));
        QVERIFY(Near(back.pixel(1, 20), kRed, 24));
        QVERIFY(Near(back.pixel(60, 20), kBlue, 24));
        // The wider tolerance allows for the transparent corner being blurred with its red
        // neighbours.
        QVERIFY(Near(back.pixel(0, 0), qRgb(255, 255, 255), 60)); // transparency laid on white
    }

    void jpegChecks()
    {
        const QByteArray jpeg = EncodeJpeg(TwoColours(8, 8));
        const QByteArray png = QtBytes(TwoColours(8, 8), "PNG");
        QVERIFY(IsJpeg(jpeg));
        QVERIFY(!IsJpeg(png));
        QVERIFY(!IsJpeg(QByteArray()));
        // Two bytes are only the start-of-image marker, which is not enough to count as JPEG.
        QVERIFY(!IsJpeg(jpeg.left(2)));
        CheckJpeg(jpeg);
        try {
            CheckJpeg(png);
            QFAIL("no exception");
        } catch (const xError &e) {
            // The message shows the first two bytes of the PNG signature.
            QCOMPARE(e.message(), u"Not a JPEG file: starts with 0x89 0x50"_s);
        }
        // Stored bytes are decoded as JPEG only: a PNG gives an empty image.
        QVERIFY(DecodeJpeg(png).isNull());
        QVERIFY(DecodeJpeg(QByteArray()).isNull());
        // The bytes begin with the SOI and APP0 marker bytes, but the rest is not JPEG.
        QVERIFY(DecodeJpeg(QByteArray("\xff\xd8\xff\xe0 garbage")).isNull());
        QVERIFY_THROWS_EXCEPTION(xError, EncodeJpeg(QImage()));
    }

    void oversizedJpegRefused()
    {
        // A JPEG whose frame header claims 60000 x 60000 pixels.
        QByteArray jpeg = EncodeJpeg(TwoColours(8, 8));
        const qsizetype sof = jpeg.indexOf("\xff\xc0");
        QVERIFY(sof > 0);
        // After the SOF marker come 2 bytes of length and 1 of precision, so height is at +5 and
        // width at +7.
        qToBigEndian<quint16>(60000, jpeg.data() + sof + 5);
        qToBigEndian<quint16>(60000, jpeg.data() + sof + 7);
        // An oversized frame gives a null image rather than an exception.
        QVERIFY(DecodeJpeg(jpeg).isNull());
    }

    void exportFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("bmp") << u"out.bmp"_s << QByteArray("BM");
        QTest::newRow("tif") << u"out.tif"_s << QByteArray("II*");
        QTest::newRow("tiff") << u"out.TIFF"_s << QByteArray("II*");
        QTest::newRow("jpg") << u"out.jpg"_s << QByteArray("\xff\xd8\xff\xe0");
        QTest::newRow("jpeg") << u"out.jpeg"_s << QByteArray("\xff\xd8\xff\xe0");
        QTest::newRow("png") << u"out.png"_s << QByteArray("\x89PNG");
        QTest::newRow("pcx") << u"out.pcx"_s << QByteArray("\x0a");
        // TGA has no magic prefix, and an empty prefix always matches.
        QTest::newRow("tga") << u"out.tga"_s << QByteArray();
        QTest::newRow("gif") << u"out.Gif"_s << QByteArray("GIF8");
    }

    void exportFormats()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        const QString path = Path(name);
        // The old contents must be replaced entirely, or the magic check fails.
        WriteFile(path, QByteArray("old contents that must go"));
        SaveImageFile(TwoColours(37, 23), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(magic));
        QString error;
        const QImage back = LoadImageFile(path, &error);
        QVERIFY2(!back.isNull(), qPrintable(error));
        QCOMPARE(back.size(), QSize(37, 23));
        QVERIFY(Near(back.pixel(3, 10), kRed, 24));
        QVERIFY(Near(back.pixel(33, 10), kBlue, 24));
        QImageReader reader(path);
        // A TIFF export must hold exactly one page.
        if (reader.format() == "tiff")
            QCOMPARE(reader.imageCount(), 1);
    }

    void exportRefusals()
    {
        const QImage image = TwoColours(8, 8);
        // WMF is readable but not in the export list; an unknown extension and no extension are
        // refused too. Each must throw and create no file.
        for (const QString &name : {u"out.wmf"_s, u"out.xyz"_s, u"no-extension"_s}) {
            QVERIFY_THROWS_EXCEPTION(xError, SaveImageFile(image, Path(name)));
            QVERIFY(!QFile::exists(Path(name)));
        }
        QVERIFY_THROWS_EXCEPTION(xError, SaveImageFile(QImage(), Path(u"empty.png"_s)));
        // A missing folder must throw for both the png and the gif export.
        QVERIFY_THROWS_EXCEPTION(xError, SaveImageFile(image, Path(u"no/such/folder/out.png"_s)));
        QVERIFY_THROWS_EXCEPTION(xError, SaveImageFile(image, Path(u"no/such/folder/out.gif"_s)));
    }

    void exportWithNamedFormat()
    {
        const QString path = Path(u"named-format.bin"_s);
        // An explicit format overrides the ".bin" extension, which alone would be refused.
        SaveImageFile(TwoColours(10, 6), path, u"png"_s);
        QCOMPARE(LoadImageFile(path).size(), QSize(10, 6));
    }
};

QTEST_GUILESS_MAIN(tst_image_codec)
#include "tst_image_codec.moc"
