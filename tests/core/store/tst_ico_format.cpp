// Tests of Windows icon files: the bytes written, reading them back, choosing an entry by size,
// PNG-compressed entries, broken input, and the icon pair of an image document.
#include "core/shell/errors.h"
#include "core/store/ico_format.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Red rises with x, green with y and blue stays at 90. With alpha, alpha rises along the diagonal:
// in 32 x 32, pixel (0,0) has alpha 0 and (31,31) has (31+31)*255/64 = 247. Without alpha every
// pixel is opaque, so premultiplying leaves it unchanged.
QImage Gradient(int w, int h, bool alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, 90, alpha ? (x + y) * 255 / (w + h) : 255));
    return image;
}

// Icons are read back premultiplied; comparing premultiplied pixels is exact.
QImage Pm(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Encodes the image as PNG in memory. It serves both as the raw data of a PNG-compressed icon
// entry and as a valid picture that is not an icon.
QByteArray Png(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// An icon file with one directory entry per image; raw holds each entry's data as stored.
QByteArray BuildIco(const QList<QImage> &images, const QList<QByteArray> &raw)
{
    // The 6-byte header: bytes 0-1 are reserved zero, byte 2 is the low byte of the little-endian
    // type 1 (icon), and bytes 4-5 hold the entry count. This is the same prefix
    // writesOne32BitEntry expects.
    QByteArray out(6, '\0');
    out[2] = 1;
    qToLittleEndian<quint16>(quint16(images.size()), out.data() + 4);
    // Entry data starts after the header and 16 bytes per directory entry. For three images that
    // is 6 + 48 = 54.
    quint32 offset = quint32(6 + 16 * images.size());
    QByteArray data;
    for (int i = 0; i < images.size(); ++i) {
        QByteArray entry(16, '\0');
        // Width and height take one byte each. The mask keeps the low byte, so these test sizes
        // (16, 32, 48) are stored as they are.
        entry[0] = char(images[i].width() & 0xff);
        entry[1] = char(images[i].height() & 0xff);
        // Every entry claims 1 plane and 32 bits per pixel, even when its data is a PNG stream.
        qToLittleEndian<quint16>(1, entry.data() + 4);
        qToLittleEndian<quint16>(32, entry.data() + 6);
        qToLittleEndian<quint32>(quint32(raw[i].size()), entry.data() + 8);
        // Offsets accumulate, so the data lies in directory order right after the directory. The
        // second entry's offset is 54 plus the size of the first entry's data.
        qToLittleEndian<quint32>(offset + quint32(data.size()), entry.data() + 12);
        out += entry;
        data += raw[i];
    }
    return out + data;
}

// The bitmap data of the single entry of an icon file written by EncodeIco.
QByteArray EntryData(const QByteArray &ico)
{
    // Reads only the first directory entry, which starts at byte 6; its data size is at +8 and its
    // offset at +12.
    const quint32 size = qFromLittleEndian<quint32>(ico.constData() + 6 + 8);
    const quint32 offset = qFromLittleEndian<quint32>(ico.constData() + 6 + 12);
    return ico.mid(offset, size);
}

} // namespace

class tst_ico_format : public QObject
{
    Q_OBJECT

private slots:
    void writesOne32BitEntry()
    {
        const QImage image = Gradient(32, 32, true);
        // EncodeIco output is checked field by field: header, the width and height bytes, then
        // bits per pixel at offset 6 of the entry.
        const QByteArray ico = EncodeIco(image);
        QVERIFY(ico.startsWith(QByteArray("\0\0\1\0\1\0", 6))); // reserved, type icon, one entry
        QCOMPARE(uchar(ico[6]), uchar(32));                     // width
        QCOMPARE(uchar(ico[7]), uchar(32));                     // height
        QCOMPARE(qFromLittleEndian<quint16>(ico.constData() + 6 + 6), quint16(32)); // bits per pixel
        QCOMPARE(DecodeIco(ico), Pm(image));
    }

    void opaqueSourceFormatsRoundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("rgb32") << int(QImage::Format_RGB32);
        QTest::newRow("rgb888") << int(QImage::Format_RGB888);
        QTest::newRow("indexed8") << int(QImage::Format_Indexed8);
    }

    void opaqueSourceFormatsRoundTrip()
    {
        QFETCH(int, format);
        // Each opaque source format must still be written at 32 bits per pixel and decode to the
        // same pixels.
        const QImage source = Gradient(16, 16, false).convertToFormat(QImage::Format(format));
        const QByteArray ico = EncodeIco(source);
        QCOMPARE(qFromLittleEndian<quint16>(ico.constData() + 6 + 6), quint16(32));
        QCOMPARE(DecodeIco(ico), Pm(source));
    }

    void choosesEntryBySize()
    {
        const QImage small = Gradient(16, 16, false);
        const QImage large = Gradient(32, 32, true);
        const QImage big = Gradient(48, 48, false);
        // Entries are stored as small, big, large, so the choice cannot rest on position. Asking
        // for 24 matches no entry and falls back to the 48 x 48 one.
        const QByteArray ico =
            BuildIco({small, big, large},
                     {EntryData(EncodeIco(small)), EntryData(EncodeIco(big)), EntryData(EncodeIco(large))});
        QCOMPARE(DecodeIco(ico, 16), Pm(small));
        QCOMPARE(DecodeIco(ico, 32), Pm(large));
        QCOMPARE(DecodeIco(ico), Pm(big));     // no preference: the largest
        QCOMPARE(DecodeIco(ico, 24), Pm(big)); // no such entry: the largest
    }

    void readsPngEntries()
    {
        const QImage small = Gradient(16, 16, true);
        const QImage large = Gradient(32, 32, true);
        // Each entry's data is a whole PNG stream, while its directory still claims 32 bits per
        // pixel.
        const QByteArray ico = BuildIco({small, large}, {Png(small), Png(large)});
        QCOMPARE(DecodeIco(ico, 32), Pm(large));
        QCOMPARE(DecodeIco(ico, 16), Pm(small));
    }

    void brokenBytesGiveNull_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Every broken row below is a truncation or an edit of this valid 32 x 32 icon.
        const QByteArray good = EncodeIco(Gradient(32, 32, false));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArrayLiteral("not an icon at all");
        QTest::newRow("png") << Png(Gradient(8, 8, false));
        // Each cut stops at a different stage. 6 bytes is the header alone. 22 adds the one
        // 16-byte entry but no data. 200 is far short of the 32 * 32 * 4 = 4096 pixel bytes.
        QTest::newRow("header only") << good.left(6);
        QTest::newRow("directory only") << good.left(22);
        QTest::newRow("truncated pixels") << good.left(200);
        QByteArray bad_offset = good;
        // Overwrites the entry's offset field (6 + 12) with a value far past the end of the file.
        qToLittleEndian<quint32>(0x7ffffff0, bad_offset.data() + 6 + 12);
        QTest::newRow("offset beyond end") << bad_offset;
    }

    void brokenBytesGiveNull()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(DecodeIco(bytes).isNull());
        // Broken input must give a null image both with and without a preferred size.
        QVERIFY(DecodeIco(bytes, 32).isNull());
    }

    void iconPairOfWidePicture_data()
    {
        // The formats decoders hand over: a one-colour PNG comes as a 1-bit colour map.
        QTest::addColumn<int>("format");
        QTest::newRow("rgb32") << int(QImage::Format_RGB32);
        QTest::newRow("indexed8") << int(QImage::Format_Indexed8);
        QTest::newRow("1-bit colour map") << int(QImage::Format_Mono);
        QTest::newRow("1-bit colour map, LSB") << int(QImage::Format_MonoLSB);
    }

    void iconPairOfWidePicture()
    {
        QFETCH(int, format);
        // The picture is 300 x 200. Scaled to 32 wide at 3:2 it is about 21 rows high, so row 0
        // falls outside it while row 16 falls inside.
        QImage picture(300, 200, QImage::Format(format));
        // An RGB32 image has no colour table, so only the indexed and 1-bit formats get one. Index
        // 0 is red and index 1 is black.
        if (picture.colorCount() > 0 || format != QImage::Format_RGB32)
            picture.setColorTable({qRgb(200, 30, 40), qRgb(0, 0, 0)});
        // RGB32 is filled with the red value itself; the other formats are filled with index 0,
        // which maps to red. The next line checks that both routes give the same pixel.
        picture.fill(format == QImage::Format_RGB32 ? qRgb(200, 30, 40) : 0u);
        QCOMPARE(picture.pixel(10, 10), qRgb(200, 30, 40));
        const IconPair pair = MakeIconPair(picture);
        const QImage large = DecodeIco(pair.large);
        const QImage small = DecodeIco(pair.small);
        QCOMPARE(large.size(), QSize(32, 32));
        QCOMPARE(small.size(), QSize(16, 16));
        // The aspect ratio is kept: the band above the picture stays transparent.
        QCOMPARE(qAlpha(large.pixel(16, 0)), 0);
        QCOMPARE(large.pixel(16, 16), qRgb(200, 30, 40)); // opaque: same value premultiplied
        QCOMPARE(qAlpha(small.pixel(8, 0)), 0);
        QCOMPARE(small.pixel(8, 8), qRgb(200, 30, 40));
    }

    void refusals()
    {
        QVERIFY_THROWS_EXCEPTION(xError, EncodeIco(QImage()));
        // 257 is one above 256, which the one-byte width field cannot hold.
        QVERIFY_THROWS_EXCEPTION(xError, EncodeIco(Gradient(257, 10, false)));
        QVERIFY_THROWS_EXCEPTION(xError, MakeIconPair(QImage()));
    }
};

QTEST_GUILESS_MAIN(tst_ico_format)
#include "tst_ico_format.moc"
