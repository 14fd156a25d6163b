// The document name of an imported file, from its path.
#include "core/store/file_kind.h"

QString DocumentNameFromPath(const QString &path)
{
    const QString file_name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = file_name.lastIndexOf(u'.');
    // A name that is all extension (".profile") keeps its whole text rather than becoming empty.
    if (dot <= 0)
        return file_name;
    return file_name.left(dot);
}
