// Document kind of a file by the extension texts in its path, and the document name of an imported file.
#include "core/store/file_kind.h"

#include <QStringList>

using namespace Qt::StringLiterals;

int KindOfFile(const QString &path)
{
    static const QStringList image_extensions = {u"JPEG"_s, u"JPG"_s, u"BMP"_s, u"TIF"_s, u"TIFF"_s, u"PCX"_s,
                                                 u"PNG"_s,  u"TGA"_s, u"MNG"_s, u"GIF"_s, u"WMF"_s};
    // Only the file name's last extension counts: "Holiday.Gifts.docx" is a word-processor document and a
    // folder named "photos.bmp" says nothing about the files in it.
    const QString file_name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = file_name.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : file_name.mid(dot + 1).toUpper();
    if (image_extensions.contains(ext))
        return kDocumentKindImage;
    if (ext == u"PDF"_s)
        return kDocumentKindPdf;
    return kDocumentKindOle;
}

QString DocumentNameFromPath(const QString &path)
{
    const QString file_name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = file_name.lastIndexOf(u'.');
    // A name that is all extension (".profile") keeps its whole text rather than becoming empty.
    if (dot <= 0)
        return file_name;
    return file_name.left(dot);
}
