// Image codecs of image documents: decoding image files and stored JPEG bytes, encoding the stored JPEG,
// and writing the export formats. Qt's readers and writers first; ImageMagick for what Qt lacks.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Largest image that is decoded: at most this many pixels on a side and in all (256 megapixels, 1 GiB as
// 32-bit pixels). Larger images are refused before their pixels are allocated. ImageMagick is further
// bound by the system's ImageMagick policy (Debian: 16000 pixels on a side).
inline constexpr int kMaxImageSide = 32768;
inline constexpr qint64 kMaxImagePixels = 256LL * 1024 * 1024;

// Sets Qt's image allocation limit and ImageMagick's resource limits, once per process. Every function
// below calls it; calling it earlier does no harm.
void InitImageCodecs();

// The format that a path's extension (the text after its last ".", any case) names for decoding:
// "jpeg" for JPG, "tiff" for TIF and TIFF, "png", "pcx", "tga", "gif", "wmf", "bmp"; empty for any other
// extension (JPEG, MNG and the rest are recognised by content).
QByteArray NamedImageFormat(const QString &path);

// Decodes an image file, first in the format its extension names (NamedImageFormat), then by content.
// Never throws: when nothing decodes, or the image is larger than the limits above, the result is a null
// image (0 by 0 pixels) and *error, when given, says why. Multi-image files give their first image.
QImage LoadImageFile(const QString &path, QString *error = nullptr);
// The same with the format to try first given by the caller (a NamedImageFormat value, or empty).
QImage LoadImageFile(const QString &path, const QByteArray &format_hint, QString *error = nullptr);
// The same, throwing xError with the reason instead of returning a null image.
QImage LoadImageFileChecked(const QString &path);
// Why a picture that decoded is not whole: for a JPEG file that ends before its image data does (the
// decoder fills the missing part with grey), a sentence saying so; empty for anything else.
QString IncompleteImageWarning(const QString &path);

// What picture bytes are, read from their header alone: the format as a file extension in lower case
// ("jpg", "png", "tif", "gif", "bmp", "webp", "pcx", "wmf", ...; empty when no reader knows the bytes) and
// the size in pixels as the picture is shown (turned as its Exif orientation says; invalid when unknown).
struct xImageProbe
{
    QString extension;
    QSize size;
};
xImageProbe ProbeImage(const QByteArray &bytes);
// The name people know a format by, for its extension: "JPEG", "PNG", "TIFF", "GIF", "BMP", "WebP", ...
QString ImageFormatName(const QString &extension);

// Decoding turns a picture as its Exif orientation says, so it is shown and re-encoded upright.
// Decodes JPEG bytes held in memory; no other format is tried. Bytes that do not decode, or an image over
// the limits, give a null image.
QImage DecodeJpeg(const QByteArray &bytes);
// True when the bytes start a JPEG file whose header reads.
bool IsJpeg(const QByteArray &bytes);
// True when the JPEG bytes reach their end-of-image marker after their last scan (nothing is missing).
bool JpegIsWhole(const QByteArray &bytes);
// True when JPEG bytes can be stored as they are, being already the stored form every reader reads: a
// whole baseline JPEG with a JFIF or Exif header, 8 bits per sample, greyscale or three-component colour,
// of a size within the images' limits. Progressive, extended, lossless, CMYK and header-less JPEGs are not.
bool IsStorableJpeg(const QByteArray &bytes);
// A small picture of a photo's JPEG bytes, for its icons: the thumbnail the camera embedded in the Exif
// block when it shows the whole photo (the same proportions once black bars are cut off, at least min_side
// pixels on its longer side), else the photo decoded at most side pixels on its longer side (scaled while
// decoding, so cheap for large photos); turned as the Exif orientation says. Reading the embedded
// thumbnail spares decoding the photo's megapixels. A null image when the bytes do not decode, or (decode
// false) when there is no such thumbnail.
QImage JpegIconPicture(const QByteArray &bytes, int side, int min_side, bool decode = true);
// Reads the JPEG header of the bytes and throws xError when it is not one.
void CheckJpeg(const QByteArray &bytes);

// The stored form of an image: baseline JPEG at quality 90 with a JFIF header, 8 bits per channel colour
// (24-bit RGB; transparent parts are laid on white). Throws xError for a null image or a failing encoder.
QByteArray EncodeJpeg(const QImage &image);

// Writes the image in the format that the path's extension names: BMP, TIF/TIFF (one page, LZW),
// JPG/JPEG (as EncodeJpeg), PNG, PCX, TGA, GIF. The file is replaced only once the new one is complete.
// Throws xError for a null image, an extension with no image writer (WMF included) or a failed write.
void SaveImageFile(const QImage &image, const QString &path);
// The same with the format given by name ("BMP", "TIFF", "JPG", ... as above, any case).
void SaveImageFile(const QImage &image, const QString &path, const QString &format);
