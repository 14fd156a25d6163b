// The versions of the libraries in use: asked of each library at run time where it offers a call for it,
// else the version the build found (passed in by CMake).
#include "core/shell/library_versions.h"

#include <Magick++.h>
#include <bzlib.h>
#include <freexl.h>
#include <gsf/gsf-utils.h>
#include <libdeflate.h>
#include <openssl/crypto.h>
#include <poppler-version.h>
#include <sqlite3.h>
#include <tesseract/baseapi.h>
#include <zip.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// "ImageMagick 6.9.11-60 Q16 x86_64 ..." -> "6.9.11-60".
QString ImageMagickVersion()
{
    // GetMagickVersion also reports a numeric version through its argument; only the returned text
    // is used here.
    size_t number = 0;
    const QString text = QString::fromLatin1(MagickCore::GetMagickVersion(&number));
    // The first dotted triple with an optional "-n" release suffix is taken, so "ImageMagick
    // 6.9.11-60 Q16" gives "6.9.11-60"; when nothing matches, the whole text is returned.
    const QRegularExpressionMatch m = QRegularExpression(u"\\d+\\.\\d+\\.\\d+(-\\d+)?"_s).match(text);
    return m.hasMatch() ? m.captured() : text;
}

// "OpenSSL 3.0.11 19 Sep 2023" -> "3.0.11".
QString OpenSslVersion()
{
    // The text is split on single spaces and word 1 follows the "OpenSSL" prefix; value() gives an
    // empty string when there are fewer than two words.
    const QStringList words = QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)).split(u' ');
    return words.value(1);
}

} // namespace

QList<xLibraryVersion> LibraryVersions()
{
    // The entries are listed in display order. bzip2's text is cut at its first comma, and
    // libgsf's three version numbers are joined with dots. SANE, libdeflate, libmspack and
    // QtKeychain take the version strings fixed at build time; the others are asked of the library
    // when this runs.
    return {
        {u"Qt"_s, QString::fromLatin1(qVersion())},
        {u"SQLite"_s, QString::fromLatin1(sqlite3_libversion())},
        {u"Poppler"_s, Poppler::Version::string()},
        {u"libzip"_s, QString::fromLatin1(zip_libzip_version())},
        {u"libgsf"_s,
         u"%1.%2.%3"_s.arg(libgsf_major_version).arg(libgsf_minor_version).arg(libgsf_micro_version)},
        {u"bzip2"_s, QString::fromLatin1(BZ2_bzlibVersion()).section(u',', 0, 0)},
        {u"ImageMagick"_s, ImageMagickVersion()},
        {u"FreeXL"_s, QString::fromLatin1(freexl_version())},
        {u"Tesseract"_s, QString::fromLatin1(tesseract::TessBaseAPI::Version())},
        {u"SANE"_s, QStringLiteral(FOLIOQUELL_SANE_VERSION)},
        {u"libdeflate"_s, QStringLiteral(LIBDEFLATE_VERSION_STRING)},
        {u"libmspack"_s, QStringLiteral(FOLIOQUELL_MSPACK_VERSION)},
        {u"OpenSSL"_s, OpenSslVersion()},
        {u"QtKeychain"_s, QStringLiteral(FOLIOQUELL_QTKEYCHAIN_VERSION)},
    };
}
