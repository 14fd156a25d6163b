// JPEG files as cameras write them: photo-like pictures, and an Exif block after the start marker holding
// the orientation tag and, optionally, an embedded thumbnail (itself a JPEG, in the second image
// directory). For tests and benchmarks.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cstdlib>

namespace exif_jpeg {

// A photo-like picture: smooth colour fields with fine noise, so JPEG sizes are those of real photos. The
// same seed gives the same picture.
inline QImage Photo(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage img(w, h, QImage::Format_RGB32);
    const int cx = int(rng.bounded(w)), cy = int(rng.bounded(h));
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int d = (std::abs(x - cx) + std::abs(y - cy)) / 8;
            const int n = int(rng.generate() & 31);
            line[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + d + n) & 255, (d * 3 + n) & 255);
        }
    }
    return img;
}

// Baseline JPEG bytes of the picture, as Qt writes them (with a JFIF header).
inline QByteArray Jpeg(const QImage &image, int quality = 90, bool progressive = false)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot write a JPEG fixture");
    return out;
}

// The JPEG with an Exif segment put after its start marker: orientation 1 to 8 (0: no tag) and the
// thumbnail's JPEG bytes (empty: none). Big-endian TIFF, as many cameras write it.
inline QByteArray WithExif(const QByteArray &jpeg, int orientation, const QByteArray &thumbnail = {})
{
    const auto u16 = [](QByteArray &b, int v) {
        b += char((v >> 8) & 0xff);
        b += char(v & 0xff);
    };
    const auto u32 = [&](QByteArray &b, qint64 v) {
        u16(b, int((v >> 16) & 0xffff));
        u16(b, int(v & 0xffff));
    };
    const auto entry = [&](QByteArray &b, int tag, int type, qint64 value) {
        u16(b, tag);
        u16(b, type);
        u32(b, 1);
        if (type == 3) { // SHORT: left-justified in the value field
            u16(b, int(value));
            u16(b, 0);
        } else {
            u32(b, value);
        }
    };
    QByteArray tiff("MM\0\x2a", 4);
    u32(tiff, 8); // IFD0 follows the header
    const int entries0 = orientation > 0 ? 1 : 0;
    const qint64 ifd1 = 8 + 2 + 12 * entries0 + 4;
    u16(tiff, entries0);
    if (orientation > 0)
        entry(tiff, 0x0112, 3, orientation);
    u32(tiff, thumbnail.isEmpty() ? 0 : ifd1);
    if (!thumbnail.isEmpty()) {
        u16(tiff, 3);
        entry(tiff, 0x0103, 3, 6); // compression: JPEG
        entry(tiff, 0x0201, 4, ifd1 + 2 + 12 * 3 + 4);
        entry(tiff, 0x0202, 4, thumbnail.size());
        u32(tiff, 0);
        tiff += thumbnail;
    }
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    u16(segment, int(payload.size() + 2));
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// The 160 x 120 thumbnail a camera embeds: the picture fitted in and black bars around it when its
// proportions are not 4:3.
inline QByteArray CameraThumbnail(const QImage &picture)
{
    QImage thumb(160, 120, QImage::Format_RGB32);
    thumb.fill(Qt::black);
    const QImage fitted = picture.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < fitted.height(); ++y)
        for (int x = 0; x < fitted.width(); ++x)
            thumb.setPixel(x + (160 - fitted.width()) / 2, y + (120 - fitted.height()) / 2,
                           fitted.pixel(x, y));
    return Jpeg(thumb, 90);
}

} // namespace exif_jpeg
