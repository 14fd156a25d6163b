// Document kinds: from a stored class name, from a file's name, and to and from their stored codes. Data
// source types to and from the setting "db_type".
#include "core/db/kinds.h"

#include "core/shell/reg_vals.h"

#include <QStringList>

using namespace Qt::StringLiterals;

DocumentKind KindOfClassName(const QString &name)
{
    if (name == kImageClassName)
        return DocumentKind::Image;
    if (name == kPdfClassName)
        return DocumentKind::Pdf;
    return DocumentKind::Ole;
}

DocumentKind KindOfFile(const QString &path)
{
    static const QStringList image_extensions = {u"JPEG"_s, u"JPG"_s, u"BMP"_s, u"TIF"_s, u"TIFF"_s, u"PCX"_s,
                                                 u"PNG"_s,  u"TGA"_s, u"MNG"_s, u"GIF"_s, u"WMF"_s};
    // Only the file name's last extension counts: "Holiday.Gifts.docx" is a word-processor document and a
    // folder named "photos.bmp" says nothing about the files in it.
    const QString file_name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = file_name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : file_name.mid(dot + 1).toUpper();
    if (image_extensions.contains(ext))
        return DocumentKind::Image;
    if (ext == u"PDF"_s)
        return DocumentKind::Pdf;
    return DocumentKind::Ole;
}

int DocumentKindCode(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Ole:
        return 1;
    case DocumentKind::Image:
        return 2;
    case DocumentKind::Pdf:
        return 3;
    }
    return 1;
}

std::optional<DocumentKind> DocumentKindFromCode(int code)
{
    switch (code) {
    case 1:
        return DocumentKind::Ole;
    case 2:
        return DocumentKind::Image;
    case 3:
        return DocumentKind::Pdf;
    default:
        return std::nullopt;
    }
}

std::optional<DocumentKind> DocTypeKind(int code, const QString &ext)
{
    if (code == 0)
        return std::nullopt;
    return DocumentKindFromCode(code).value_or(KindOfFile(ext));
}

DataSourceType ReadDataSourceType(const xRegValues &settings)
{
    return settings.AsInteger(u"db_type"_s) == 1 ? DataSourceType::Local : DataSourceType::Server;
}

void WriteDataSourceType(xRegValues &settings, DataSourceType type)
{
    settings.Set(u"db_type"_s, type == DataSourceType::Local ? 1 : 2);
}
