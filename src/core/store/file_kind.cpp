// Document kind of a file by the extension texts in its path, and the document name of an imported file.
#include "core/store/file_kind.h"

#include <QStringList>

using namespace Qt::StringLiterals;

int KindOfFile(const QString &path)
{
    static const QStringList image_marks = {u".JPEG"_s, u".JPG"_s, u".BMP"_s, u".TIF"_s,
                                            u".TIFF"_s, u".PCX"_s, u".PNG"_s, u".TGA"_s,
                                            u".MNG"_s,  u".GIF"_s, u".WMF"_s};
    const QString upper = path.toUpper();
    for (const QString &mark : image_marks) {
        if (upper.contains(mark))
            return kDocumentKindImage;
    }
    if (upper.contains(u".PDF"_s))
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
