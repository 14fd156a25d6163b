// Windows icon files through Qt's "ico" image plugin, with ImageMagick as the reader of last resort
// (icons written by other programs may hold PNG-compressed entries).
#include "core/store/ico_format.h"

#include "core/shell/errors.h"
#include "core/store/image_codec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>

#include <Magick++.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxIcoSide = 256;

bool LooksLikeIco(const QByteArray &bytes)
{
    // ICONDIR: reserved 0, type 1 (icon), at least one entry.
    return bytes.size() >= 6 && bytes.startsWith(QByteArray("\0\0\1\0", 4)) &&
           (uchar(bytes[4]) | (uchar(bytes[5]) << 8)) > 0;
}

quint32 U32(const QByteArray &b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
           quint32(uchar(b[at + 3])) << 24;
}

quint16 U16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// The icons this program writes (one 32-bit entry with its alpha channel) read directly, without an image
// reader: a list decodes hundreds of them while it paints. Anything else gives a null image and is left to
// the general readers.
QImage DecodeOwnIco(const QByteArray &bytes)
{
    if (bytes.size() < 6 + 16 + 40 || U16(bytes, 4) != 1)
        return {};
    const int side = uchar(bytes[6]) ? uchar(bytes[6]) : 256;
    const int rows = uchar(bytes[7]) ? uchar(bytes[7]) : 256;
    const quint32 size = U32(bytes, 14), offset = U32(bytes, 18);
    if (offset + qint64(size) > bytes.size() || size < 40)
        return {};
    // BITMAPINFOHEADER: its size, width, twice the height (pixels and mask), one plane, 32 bits, no
    // compression.
    if (U32(bytes, offset) != 40 || qint32(U32(bytes, offset + 4)) != side ||
        qint32(U32(bytes, offset + 8)) != 2 * rows || U16(bytes, offset + 12) != 1 ||
        U16(bytes, offset + 14) != 32 || U32(bytes, offset + 16) != 0)
        return {};
    const qint64 pixels = qint64(side) * rows * 4;
    if (40 + pixels > size)
        return {};
    QImage image(side, rows, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const char *data = bytes.constData() + offset + 40;
    bool any_alpha = false;
    for (int y = 0; y < rows; ++y) {
        // Rows run bottom-up; a 32-bit pixel is B, G, R, A in memory.
        const auto *src = reinterpret_cast<const uchar *>(data) + qint64(rows - 1 - y) * side * 4;
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            dst[x] = qRgba(src[4 * x + 2], src[4 * x + 1], src[4 * x], src[4 * x + 3]);
            any_alpha = any_alpha || src[4 * x + 3] != 0;
        }
    }
    // Without alpha the AND mask says what is transparent; the general reader knows how.
    return any_alpha ? image : QImage();
}

QImage DecodeWithQt(const QByteArray &bytes, int preferred_side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setAutoDetectImageFormat(false);
    QImage best;
    const int count = qMax(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage entry;
        if (!reader.read(&entry) || entry.isNull())
            continue;
        if (preferred_side > 0 && entry.width() == preferred_side)
            return entry;
        if (best.isNull() || entry.width() * entry.height() > best.width() * best.height())
            best = entry;
    }
    return best;
}

QImage DecodeWithMagick(const QByteArray &bytes, int preferred_side)
{
    InitImageCodecs();
    const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
    const int count = qMin(uchar(bytes[4]) | (uchar(bytes[5]) << 8), 64);
    QImage best;
    for (int i = 0; i < count; ++i) {
        try {
            // The coder is named, so the bytes are never taken for another format.
            Magick::Image entry;
            entry.quiet(true);
            entry.subImage(size_t(i));
            entry.subRange(1);
            entry.magick("ICO");
            entry.read(blob);
            if (entry.columns() == 0 || entry.columns() > size_t(kMaxIcoSide) || entry.rows() == 0 ||
                entry.rows() > size_t(kMaxIcoSide))
                continue;
            QImage image(int(entry.columns()), int(entry.rows()), QImage::Format_ARGB32);
            const char *map = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
            for (int y = 0; y < image.height(); ++y)
                entry.write(0, y, size_t(image.width()), 1, map, Magick::CharPixel, image.scanLine(y));
            if (preferred_side > 0 && image.width() == preferred_side)
                return image;
            if (best.isNull() || image.width() * image.height() > best.width() * best.height())
                best = image;
        } catch (const Magick::Exception &) {
            continue;
        }
    }
    return best;
}

} // namespace

QImage FitIconImage(const QImage &picture, int side)
{
    QImage icon(side, side, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    if (picture.isNull())
        return icon;
    // Scaled from 32-bit pixels: Qt scales a 1-bit colour map as bits, dithering every colour to black
    // and white.
    const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32)
                              .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    // Copy the scaled picture into the middle row by row; no painter is needed for a plain copy.
    const int left = (side - scaled.width()) / 2;
    const int top = (side - scaled.height()) / 2;
    for (int y = 0; y < scaled.height(); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(icon.scanLine(top + y)) + left;
        std::copy(src, src + scaled.width(), dst);
    }
    return icon;
}

namespace {

quint32 Le32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Qt's writer leaves the padding at the end of each AND-mask row unset (any narrower than 32 pixels):
// cleared, so the same picture always gives the same icon bytes (icons are cached and compared by them).
void ClearMaskPadding(QByteArray &ico)
{
    if (ico.size() < 22)
        return;
    const qsizetype at = Le32(ico, 18);
    if (at + 40 > ico.size() || qFromLittleEndian<quint16>(ico.constData() + at + 14) != 32)
        return;
    const qsizetype w = Le32(ico, at + 4), h = Le32(ico, at + 8) / 2;
    const qsizetype row = (w + 31) / 32 * 4, used = (w + 7) / 8;
    const qsizetype mask = at + 40 + w * h * 4;
    if (w <= 0 || h <= 0 || mask + row * h > ico.size())
        return;
    char *data = ico.data();
    for (qsizetype y = 0; y < h; ++y) {
        char *r = data + mask + y * row;
        if (w % 8)
            r[used - 1] = char(uchar(r[used - 1]) & uchar(0xFF << (8 - w % 8)));
        std::fill(r + used, r + row, char(0));
    }
}

} // namespace

QByteArray EncodeIco(const QImage &image)
{
    if (image.isNull())
        throw xError(u"There is no picture to make an icon of"_s);
    if (image.width() > kMaxIcoSide || image.height() > kMaxIcoSide)
        throw xError(u"An icon is at most %1 pixels on a side, the picture is %2 x %3"_s.arg(kMaxIcoSide)
                         .arg(image.width())
                         .arg(image.height()));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    // 32-bit ARGB makes the plugin write a 32-bit entry whatever the source format was.
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)))
        throw xError(u"Cannot write the icon: %1"_s.arg(writer.errorString()));
    ClearMaskPadding(out);
    return out;
}

QImage DecodeIco(const QByteArray &bytes, int preferred_side)
{
    if (!LooksLikeIco(bytes))
        return QImage();
    QImage image = DecodeOwnIco(bytes);
    if (image.isNull())
        image = DecodeWithQt(bytes, preferred_side);
    if (image.isNull() || (preferred_side > 0 && image.width() != preferred_side)) {
        // Qt skips entries it cannot read; ImageMagick may have the wanted one.
        QImage other = DecodeWithMagick(bytes, preferred_side);
        if (!other.isNull() && (image.isNull() || other.width() == preferred_side))
            image = other;
    }
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

IconPair MakeIconPair(const QImage &thumb)
{
    if (thumb.isNull())
        throw xError(u"There is no picture to make an icon of"_s);
    return {EncodeIco(FitIconImage(thumb, kLargeIconSide)), EncodeIco(FitIconImage(thumb, kSmallIconSide))};
}
