// Image codecs of image documents over QImageReader/QImageWriter and, for the formats Qt lacks, Magick++.
// ImageMagick only ever gets in-memory bytes with an explicit coder, so file names are never interpreted.
#include "core/store/image_codec.h"

#include "core/shell/errors.h"
#include "core/shell/safe_file.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <Magick++.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Bytes of a file handed to ImageMagick are read into memory first; no PCX, WMF or MNG file is this big.
constexpr qint64 kMaxMagickFileBytes = 1024LL * 1024 * 1024;

enum class Outcome
{
    Decoded,
    Failed,
    TooLarge
};

bool OverLimit(qint64 width, qint64 height)
{
    return width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels;
}

QString TooLargeMessage(qint64 width, qint64 height)
{
    return u"The image is too large: %1 x %2 pixels (at most %3 pixels on a side and %4 megapixels)"_s
        .arg(width)
        .arg(height)
        .arg(kMaxImageSide)
        .arg(kMaxImagePixels / (1024 * 1024));
}

// Decodes with one Qt reader; by_content lets Qt pick the format from the data instead.
Outcome ReadWithQt(QImageReader &reader, bool by_content, QImage *out, QString *why)
{
    if (by_content)
        reader.setDecideFormatFromContent(true);
    else
        reader.setAutoDetectImageFormat(false);
    // Pictures are shown and re-encoded the way up their Exif orientation says (a camera held upright).
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && OverLimit(size.width(), size.height())) {
        *why = TooLargeMessage(size.width(), size.height());
        return Outcome::TooLarge;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        *why = reader.errorString();
        return Outcome::Failed;
    }
    if (OverLimit(image.width(), image.height())) {
        *why = TooLargeMessage(image.width(), image.height());
        return Outcome::TooLarge;
    }
    *out = std::move(image);
    return Outcome::Decoded;
}

Outcome ReadFileWithQt(const QString &path, const QByteArray &format, QImage *out, QString *why)
{
    QImageReader reader(path, format);
    return ReadWithQt(reader, format.isEmpty(), out, why);
}

// Copies ImageMagick's pixels into a 32-bit QImage (BGRA in memory is Qt's ARGB32 on little-endian
// machines, and Qt's ARGB32 is defined per 32-bit word, so "BGRA" is right only there).
QImage ToQImage(Magick::Image &image)
{
    const int width = int(image.columns());
    const int height = int(image.rows());
    QImage result(width, height, image.matte() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull())
        return result;
    const char *map = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
    // One call per row: QImage rows are 4-byte aligned, so they are contiguous for 32-bit pixels anyway,
    // but row-wise copying does not rely on it.
    for (int y = 0; y < height; ++y)
        image.write(0, y, width, 1, map, Magick::CharPixel, result.scanLine(y));
    return result;
}

Outcome ReadWithMagick(const QByteArray &bytes, const char *coder, QImage *out, QString *why)
{
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        Magick::Image probe;
        probe.quiet(true);
        probe.subImage(0);
        probe.subRange(1);
        probe.magick(coder);
        probe.ping(blob);
        if (OverLimit(qint64(probe.columns()), qint64(probe.rows()))) {
            *why = TooLargeMessage(qint64(probe.columns()), qint64(probe.rows()));
            return Outcome::TooLarge;
        }
        Magick::Image image;
        image.quiet(true);
        image.subImage(0);
        image.subRange(1);
        image.magick(coder);
        image.read(blob);
        if (image.columns() == 0 || image.rows() == 0) {
            *why = u"No image in the data"_s;
            return Outcome::Failed;
        }
        QImage result = ToQImage(image);
        if (result.isNull()) {
            *why = TooLargeMessage(qint64(image.columns()), qint64(image.rows()));
            return Outcome::TooLarge;
        }
        *out = std::move(result);
        return Outcome::Decoded;
    } catch (const Magick::ErrorResourceLimit &e) {
        *why = u"The image is too large: %1"_s.arg(QString::fromLocal8Bit(e.what()));
        return Outcome::TooLarge;
    } catch (const Magick::Exception &e) {
        *why = QString::fromLocal8Bit(e.what());
        return Outcome::Failed;
    } catch (const std::bad_alloc &) {
        *why = u"Not enough memory to decode the image"_s;
        return Outcome::TooLarge;
    }
}

// The ImageMagick coder for a named format, or null when Qt's own reader is the only one tried.
const char *MagickCoderForNamed(const QByteArray &format)
{
    if (format == "pcx")
        return "PCX";
    if (format == "wmf")
        return "WMF";
    if (format == "tga")
        return "TGA"; // Qt's Targa reader knows only some of the variants
    return nullptr;
}

// Formats that ImageMagick is asked for when Qt recognises nothing, each only when the data starts with
// its signature. Targa has no signature and is left out, so that arbitrary bytes never pass for an image.
struct ContentCoder
{
    const char *coder;
    QByteArrayView signature;
};
const ContentCoder kMagickContentCoders[] = {
    {"PCX", QByteArrayView("\x0a", 1)},
    {"WMF", QByteArrayView("\xd7\xcd\xc6\x9a", 4)}, // placeable metafile
    {"WMF", QByteArrayView("\x01\x00\x09\x00", 4)}, // metafile in memory form
    {"WMF", QByteArrayView("\x02\x00\x09\x00", 4)}, // metafile in disk form
    {"MNG", QByteArrayView("\x8aMNG\r\n\x1a\n", 8)},
};

class FileBytes
{
public:
    explicit FileBytes(const QString &path) : path_(path) {}
    // Reads the file on first use; false (with *why) when it cannot be read.
    bool Get(const QByteArray **bytes, QString *why)
    {
        if (!loaded_) {
            loaded_ = true;
            QFile file(path_);
            if (!file.open(QIODevice::ReadOnly)) {
                error_ = file.errorString();
            } else if (file.size() > kMaxMagickFileBytes) {
                error_ = u"The image file is too large"_s;
            } else {
                data_ = file.readAll();
                if (file.error() != QFileDevice::NoError)
                    error_ = file.errorString();
            }
        }
        if (!error_.isEmpty()) {
            *why = error_;
            return false;
        }
        *bytes = &data_;
        return true;
    }

private:
    QString path_;
    bool loaded_ = false;
    QByteArray data_;
    QString error_;
};

QImage Decode(const QString &path, const QByteArray &hint, QString *error)
{
    InitImageCodecs();
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = u"Cannot open the file %1: %2"_s.arg(path, file.errorString());
            return QImage();
        }
    }
    FileBytes bytes(path);
    QString why;
    QString first_why;
    QImage image;
    auto attempt = [&](Outcome outcome) {
        if (first_why.isEmpty())
            first_why = why;
        return outcome;
    };
    auto magick = [&](const char *coder) {
        const QByteArray *data = nullptr;
        if (!bytes.Get(&data, &why))
            return attempt(Outcome::Failed);
        return attempt(ReadWithMagick(*data, coder, &image, &why));
    };

    Outcome outcome = Outcome::Failed;
    // The named format: Qt's reader when Qt has one, then ImageMagick's for the formats Qt lacks.
    if (!hint.isEmpty()) {
        if (QImageReader::supportedImageFormats().contains(hint))
            outcome = attempt(ReadFileWithQt(path, hint, &image, &why));
        if (outcome == Outcome::Failed) {
            if (const char *coder = MagickCoderForNamed(hint))
                outcome = magick(coder);
        }
    }
    // Then by content.
    if (outcome == Outcome::Failed)
        outcome = attempt(ReadFileWithQt(path, QByteArray(), &image, &why));
    for (const ContentCoder &candidate : kMagickContentCoders) {
        if (outcome != Outcome::Failed)
            break;
        const QByteArray *data = nullptr;
        if (bytes.Get(&data, &why) && data->startsWith(candidate.signature))
            outcome = magick(candidate.coder);
    }

    if (outcome == Outcome::Decoded)
        return image;
    if (error) {
        const QString reason = outcome == Outcome::TooLarge ? why : first_why;
        *error = reason.isEmpty() ? u"The file holds no image that can be decoded"_s : reason;
    }
    return QImage();
}

QImage JpegReader(const QByteArray &bytes, QString *why)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    QImage image;
    if (ReadWithQt(reader, false, &image, why) != Outcome::Decoded)
        return QImage();
    return image;
}

// 24-bit RGB for the JPEG encoder; transparent pixels are laid on white instead of turning black.
QImage ToRgb888(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage rgb(argb.size(), QImage::Format_RGB888);
    if (rgb.isNull())
        throw xError(u"Not enough memory to encode the image"_s);
    rgb.setDotsPerMeterX(image.dotsPerMeterX());
    rgb.setDotsPerMeterY(image.dotsPerMeterY());
    rgb.setColorSpace(image.colorSpace());
    for (int y = 0; y < argb.height(); ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *dst = rgb.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = src[x];
            const int a = qAlpha(p);
            const int inv = 255 * (255 - a);
            dst[3 * x] = uchar((qRed(p) * a + inv + 127) / 255);
            dst[3 * x + 1] = uchar((qGreen(p) * a + inv + 127) / 255);
            dst[3 * x + 2] = uchar((qBlue(p) * a + inv + 127) / 255);
        }
    }
    return rgb;
}

// Writes data to path through a save file, so an existing file is replaced only by a complete one.
void WriteWhole(const QString &path, const QByteArray &data)
{
    WriteFileSafely(path, data);
}

void SaveWithQt(const QImage &image, const QString &path, const QByteArray &format)
{
    // Encoded in memory first: the file is then written as a whole, every write checked.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "tiff")
        writer.setCompression(1); // LZW
    if (!writer.write(image))
        throw xError(u"Cannot write the image file %1: %2"_s.arg(path, writer.errorString()));
    WriteFileSafely(path, buffer.data());
}

void SaveWithMagick(const QImage &image, const QString &path, const char *coder)
{
    InitImageCodecs();
    const bool alpha = image.hasAlphaChannel();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    Magick::Blob blob;
    try {
        const char *map = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
        // Rows of a 32-bit QImage are contiguous (bytesPerLine is exactly 4 * width).
        Magick::Image out(size_t(argb.width()), size_t(argb.height()), map, Magick::CharPixel,
                          argb.constBits());
        out.quiet(true);
        if (!alpha)
            out.matte(false);
        out.magick(coder);
        out.write(&blob);
    } catch (const Magick::Exception &e) {
        throw xError(u"Cannot write the image file %1: %2"_s.arg(path, QString::fromLocal8Bit(e.what())));
    }
    WriteWhole(path, QByteArray(static_cast<const char *>(blob.data()), qsizetype(blob.length())));
}

} // namespace

void InitImageCodecs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt's limit is in megabytes of the decoded buffer: kMaxImagePixels at 32 bits per pixel.
        QImageReader::setAllocationLimit(int(kMaxImagePixels * 4 / (1024 * 1024)));
        Magick::InitializeMagick(nullptr);
        // Lowers (never raises) the system policy's limits; a wider image fails instead of allocating.
        Magick::ResourceLimits::width(kMaxImageSide);
        Magick::ResourceLimits::height(kMaxImageSide);
        Magick::ResourceLimits::area(MagickCore::MagickSizeType(kMaxImagePixels));
    });
}

QByteArray NamedImageFormat(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return QByteArray();
    const QString ext = path.mid(dot + 1).toUpper();
    if (ext == "JPG"_L1)
        return "jpeg";
    if (ext == "TIF"_L1 || ext == "TIFF"_L1)
        return "tiff";
    if (ext == "PNG"_L1)
        return "png";
    if (ext == "PCX"_L1)
        return "pcx";
    if (ext == "TGA"_L1)
        return "tga";
    if (ext == "GIF"_L1)
        return "gif";
    if (ext == "WMF"_L1)
        return "wmf";
    if (ext == "BMP"_L1)
        return "bmp";
    return QByteArray();
}

QImage LoadImageFile(const QString &path, QString *error)
{
    return Decode(path, NamedImageFormat(path), error);
}

QImage LoadImageFile(const QString &path, const QByteArray &format_hint, QString *error)
{
    return Decode(path, format_hint, error);
}

QImage LoadImageFileChecked(const QString &path)
{
    QString error;
    QImage image = Decode(path, NamedImageFormat(path), &error);
    if (image.isNull())
        throw xError(u"Cannot decode the image %1: %2"_s.arg(path, error));
    return image;
}

QString IncompleteImageWarning(const QString &path)
{
    QFile file(path);
    // Only a JPEG is read (again) whole: a large TIFF or PNG is known not to be one by its first bytes.
    if (!file.open(QIODevice::ReadOnly) || file.peek(2) != QByteArrayLiteral("\xFF\xD8"))
        return {};
    if (JpegIsWhole(file.readAll()))
        return {};
    return u"The picture is incomplete: the JPEG file %1 ends before its image data does, so the missing "
           u"part shows grey. It was stored as it is."_s.arg(QDir::toNativeSeparators(path));
}

bool JpegIsWhole(const QByteArray &bytes)
{
    // Entropy-coded data never holds 0xFF 0xD9 (a 0xFF in it is followed by 0x00 or a restart marker), so
    // a whole file has the end-of-image marker after its last start-of-scan: no scan starts after the last
    // end-of-image marker. Searched from the end, where a whole file has that marker, so a photo's
    // megabytes are not read twice.
    const qsizetype end = bytes.lastIndexOf("\xFF\xD9");
    return end >= 0 && bytes.indexOf("\xFF\xDA") >= 0 && bytes.indexOf("\xFF\xDA", end) < 0;
}

namespace {

// A marker segment of a JPEG file before its first scan: the marker and the bytes after the length.
struct JpegSegment
{
    quint8 marker = 0;
    QByteArrayView payload;
};

// The marker segments from the start of the file up to (without) the first scan, or up to the first
// segment that does not hold together; stops early when `visit` returns false.
void ForEachJpegSegment(const QByteArray &bytes, const std::function<bool(const JpegSegment &)> &visit)
{
    const auto byte = [&bytes](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : quint8(0); };
    if (byte(0) != 0xFF || byte(1) != 0xD8)
        return;
    qsizetype i = 2;
    while (i + 4 <= bytes.size() && byte(i) == 0xFF) {
        const quint8 marker = byte(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            visit({marker, {}});
            return;
        }
        const qsizetype length = (qsizetype(byte(i + 2)) << 8) | byte(i + 3);
        if (length < 2 || i + 2 + length > bytes.size())
            return;
        if (!visit({marker, QByteArrayView(bytes).sliced(i + 4, length - 2)}))
            return;
        i += 2 + length;
    }
}

} // namespace

bool IsStorableJpeg(const QByteArray &bytes)
{
    bool header = false; // a JFIF or Exif segment before the frame
    bool storable = false;
    ForEachJpegSegment(bytes, [&](const JpegSegment &s) {
        if (s.marker == 0xE0 && s.payload.startsWith(QByteArrayLiteral("JFIF\0")))
            header = true;
        else if (s.marker == 0xE1 && s.payload.startsWith(QByteArrayLiteral("Exif\0")))
            header = true;
        if (s.marker == 0xC0) {
            // Baseline: 8-bit samples, one (grey) or three (colour) components; a size within the limits.
            const auto at = [&s](qsizetype i) {
                return i < s.payload.size() ? int(quint8(s.payload[i])) : 0;
            };
            const int precision = at(0), height = at(1) << 8 | at(2), width = at(3) << 8 | at(4);
            const int components = at(5);
            storable = header && precision == 8 && (components == 1 || components == 3) && width > 0 &&
                       height > 0 && !OverLimit(width, height) && JpegIsWhole(bytes);
            return false;
        }
        // Any other frame (extended, progressive, lossless, arithmetic) or a scan before a frame ends it.
        return !((s.marker >= 0xC1 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 &&
                  s.marker != 0xCC) ||
                 s.marker == 0xDA || s.marker == 0xD9);
    });
    return storable;
}

namespace {

// Larger embedded "thumbnails" are not what they claim to be.
constexpr int kMaxThumbnailSide = 4096;

// The JPEG picture a camera embeds in the Exif block (the thumbnail of IFD1) as a view into the bytes;
// empty when the file has none or its Exif block does not hold together.
QByteArrayView ExifThumbnail(const QByteArray &jpeg)
{
    QByteArrayView t; // the TIFF structure of the Exif segment
    ForEachJpegSegment(jpeg, [&t](const JpegSegment &s) {
        if (s.marker == 0xE1 && s.payload.startsWith(QByteArrayLiteral("Exif\0\0"))) {
            t = s.payload.sliced(6);
            return false;
        }
        return true;
    });
    if (t.size() < 8)
        return {};
    const bool big = t[0] == 'M';
    if (!(big && t[1] == 'M') && !(t[0] == 'I' && t[1] == 'I'))
        return {};
    const auto u16 = [&](qsizetype at) -> quint32 {
        if (at < 0 || at + 2 > t.size())
            return 0;
        const quint8 a = quint8(t[at]), b = quint8(t[at + 1]);
        return big ? (quint32(a) << 8 | b) : (quint32(b) << 8 | a);
    };
    const auto u32 = [&](qsizetype at) -> quint32 {
        return big ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
    };
    if (u16(2) != 42)
        return {};
    // IFD0 is followed by IFD1, the thumbnail's directory.
    const qsizetype ifd0 = u32(4);
    const qsizetype entries0 = u16(ifd0);
    const qsizetype ifd1 = u32(ifd0 + 2 + 12 * entries0);
    if (ifd0 < 8 || ifd1 < 8 || ifd1 == ifd0 || ifd1 + 2 > t.size())
        return {};
    quint32 offset = 0, length = 0;
    const qsizetype entries1 = u16(ifd1);
    for (qsizetype e = 0; e < entries1; ++e) {
        const qsizetype at = ifd1 + 2 + 12 * e;
        if (at + 12 > t.size())
            return {};
        const quint32 tag = u16(at), type = u16(at + 2);
        const quint32 value = type == 3 ? u16(at + 8) : u32(at + 8); // SHORT or LONG
        if (tag == 0x0201)
            offset = value;
        else if (tag == 0x0202)
            length = value;
    }
    if (offset < 8 || length < 4 || qsizetype(offset) + qsizetype(length) > t.size())
        return {};
    const QByteArrayView thumb = t.sliced(offset, length);
    if (quint8(thumb[0]) != 0xFF || quint8(thumb[1]) != 0xD8)
        return {};
    return thumb;
}

// Turns a picture as an Exif orientation says.
QImage Oriented(QImage image, QImageIOHandler::Transformations how)
{
    if (how == QImageIOHandler::TransformationNone)
        return image;
    if (how == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    image = std::move(image).mirrored(how & QImageIOHandler::TransformationMirror,
                                      how & QImageIOHandler::TransformationFlip);
    if (how & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// Whether the rectangle is black, as the bars cameras put around a thumbnail of other proportions than
// the photo (on average: the compression rings a little next to the picture).
bool IsBlackBar(const QImage &image, const QRect &bar)
{
    qint64 sum = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum <= 24 * qint64(bar.width()) * bar.height();
}

// The camera's thumbnail of the photo, without the black bars some cameras add around it, when it shows
// the whole photo: same proportions (within 2 %) and at least min_side pixels on its longer side. A null
// image otherwise (none, damaged, or of other proportions, as after the photo was cropped).
QImage ExifThumbnailPicture(const QByteArray &jpeg, QSize photo, int min_side)
{
    const QByteArrayView bytes = ExifThumbnail(jpeg);
    if (bytes.isEmpty() || photo.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes.toByteArray());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || std::max(size.width(), size.height()) < min_side ||
        std::max(size.width(), size.height()) > kMaxThumbnailSide)
        return {};
    QImage thumb;
    if (!reader.read(&thumb) || thumb.size() != size)
        return {};
    const double want = double(photo.width()) / photo.height();
    const double have = double(size.width()) / size.height();
    if (std::abs(have - want) <= 0.02 * want)
        return thumb;
    // Bars above and below (a wider photo) or beside (a taller one).
    QRect inner;
    if (want > have) {
        const int h = int(std::lround(size.width() / want));
        inner = QRect(0, (size.height() - h) / 2, size.width(), h);
    } else {
        const int w = int(std::lround(size.height() * want));
        inner = QRect((size.width() - w) / 2, 0, w, size.height());
    }
    if (std::max(inner.width(), inner.height()) < min_side || inner.width() < 1 || inner.height() < 1)
        return {};
    const QRect before =
        want > have ? QRect(0, 0, size.width(), inner.top()) : QRect(0, 0, inner.left(), size.height());
    const QRect after = want > have
                            ? QRect(0, inner.bottom() + 1, size.width(), size.height() - inner.bottom() - 1)
                            : QRect(inner.right() + 1, 0, size.width() - inner.right() - 1, size.height());
    if (before.isEmpty() || after.isEmpty() || !IsBlackBar(thumb, before) || !IsBlackBar(thumb, after))
        return {};
    return thumb.copy(inner);
}

} // namespace

QImage JpegIconPicture(const QByteArray &bytes, int side, int min_side, bool decode)
{
    InitImageCodecs();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || OverLimit(size.width(), size.height()))
        return QImage();
    if (QImage thumb = ExifThumbnailPicture(bytes, size, min_side); !thumb.isNull())
        return Oriented(std::move(thumb), reader.transformation());
    if (!decode)
        return QImage();
    // The decoder scales by eighths while it decodes, so a large photo costs a fraction of its full decode.
    if (std::max(size.width(), size.height()) > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

QImage DecodeJpeg(const QByteArray &bytes)
{
    InitImageCodecs();
    QString why;
    return JpegReader(bytes, &why);
}

bool IsJpeg(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    return reader.canRead() && reader.size().isValid();
}

void CheckJpeg(const QByteArray &bytes)
{
    if (!IsJpeg(bytes))
        throw xError(bytes.size() < 2 ? u"Not a JPEG file: the file is empty or too short"_s
                                      : u"Not a JPEG file: starts with 0x%1 0x%2"_s
                                            .arg(int(uchar(bytes[0])), 2, 16, QLatin1Char('0'))
                                            .arg(int(uchar(bytes[1])), 2, 16, QLatin1Char('0')));
}

QByteArray EncodeJpeg(const QImage &image)
{
    if (image.isNull())
        throw xError(u"Cannot encode an empty image as JPEG"_s);
    const QImage rgb = ToRgb888(image);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    if (!writer.write(rgb))
        throw xError(u"JPEG encoding failed: %1"_s.arg(writer.errorString()));
    return out;
}

void SaveImageFile(const QImage &image, const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    SaveImageFile(image, path, dot < 0 ? QString() : path.mid(dot + 1));
}

void SaveImageFile(const QImage &image, const QString &path, const QString &format)
{
    if (image.isNull())
        throw xError(u"There is no image to write to %1"_s.arg(path));
    const QString f = format.toUpper();
    if (f == "BMP"_L1)
        SaveWithQt(image, path, "bmp");
    else if (f == "TIF"_L1 || f == "TIFF"_L1)
        SaveWithQt(image, path, "tiff");
    else if (f == "PNG"_L1)
        SaveWithQt(image, path, "png");
    else if (f == "JPG"_L1 || f == "JPEG"_L1)
        WriteWhole(path, EncodeJpeg(image));
    else if (f == "PCX"_L1)
        SaveWithMagick(image, path, "PCX");
    else if (f == "TGA"_L1)
        SaveWithMagick(image, path, "TGA");
    else if (f == "GIF"_L1)
        SaveWithMagick(image, path, "GIF");
    else if (f == "WMF"_L1)
        throw xError(u"Windows metafiles cannot be written; choose another image format for %1"_s.arg(path));
    else
        throw xError(u"No image format is known for the file name %1"_s.arg(path));
}

namespace {

// Formats told by their first bytes, so that the format of a stored picture never depends on a guess.
struct Signature
{
    QByteArrayView bytes;
    qsizetype at;
    const char *extension;
};
const Signature kSignatures[] = {
    {QByteArrayView("\xFF\xD8\xFF", 3), 0, "jpg"},
    {QByteArrayView("\x89PNG\r\n\x1a\n", 8), 0, "png"},
    {QByteArrayView("GIF87a", 6), 0, "gif"},
    {QByteArrayView("GIF89a", 6), 0, "gif"},
    {QByteArrayView("II*\0", 4), 0, "tif"},
    {QByteArrayView("MM\0*", 4), 0, "tif"},
    {QByteArrayView("II+\0", 4), 0, "tif"}, // BigTIFF
    {QByteArrayView("MM\0+", 4), 0, "tif"},
    {QByteArrayView("WEBP", 4), 8, "webp"}, // after "RIFF" and the length
    {QByteArrayView("BM", 2), 0, "bmp"},
    {QByteArrayView("\x8aMNG\r\n\x1a\n", 8), 0, "mng"},
    {QByteArrayView("\xd7\xcd\xc6\x9a", 4), 0, "wmf"},
    {QByteArrayView("8BPS", 4), 0, "psd"},
    {QByteArrayView("\0\0\1\0", 4), 0, "ico"},
};

QString ExtensionOfQtFormat(const QByteArray &format)
{
    if (format == "jpeg")
        return u"jpg"_s;
    if (format == "tiff")
        return u"tif"_s;
    return QString::fromLatin1(format).toLower();
}

} // namespace

xImageProbe ProbeImage(const QByteArray &bytes)
{
    InitImageCodecs();
    xImageProbe probe;
    for (const Signature &sig : kSignatures) {
        if (bytes.size() >= sig.at + sig.bytes.size() &&
            QByteArrayView(bytes).sliced(sig.at).startsWith(sig.bytes) &&
            (sig.at == 0 || bytes.startsWith("RIFF"))) {
            probe.extension = QString::fromLatin1(sig.extension);
            break;
        }
    }
    // PCX: its manufacturer byte, a known version and run-length encoding.
    if (probe.extension.isEmpty() && bytes.size() > 128 && bytes[0] == '\x0a' && bytes[2] == '\x01' &&
        QByteArrayView("\0\2\3\4\5", 5).contains(bytes[1]))
        probe.extension = u"pcx"_s;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        if (probe.extension.isEmpty())
            probe.extension = ExtensionOfQtFormat(reader.format());
        QSize size = reader.size();
        if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
            size.transpose();
        probe.size = size;
    }
    if (!probe.extension.isEmpty() && !probe.size.isValid()) {
        // What Qt does not read (CMYK TIFFs, PCX, PSD, ...), ImageMagick tells from the header, always with
        // the coder of the signature found: its guesses from content include formats that run commands.
        try {
            const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
            Magick::Image image;
            image.quiet(true);
            image.subImage(0);
            image.subRange(1);
            image.magick(probe.extension.toUpper().toStdString());
            image.ping(blob);
            if (image.columns() > 0 && image.rows() > 0)
                probe.size = QSize(int(image.columns()), int(image.rows()));
        } catch (const Magick::Exception &) {
            // Nothing more is known of the bytes.
        }
    }
    if (probe.extension == "jpeg"_L1)
        probe.extension = u"jpg"_s;
    else if (probe.extension == "tiff"_L1)
        probe.extension = u"tif"_s;
    return probe;
}

QString ImageFormatName(const QString &extension)
{
    const QString e = extension.toLower();
    if (e == "jpg"_L1 || e == "jpeg"_L1)
        return u"JPEG"_s;
    if (e == "tif"_L1 || e == "tiff"_L1)
        return u"TIFF"_s;
    if (e == "webp"_L1)
        return u"WebP"_s;
    return e.toUpper();
}
