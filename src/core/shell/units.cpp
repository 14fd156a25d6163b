// Sizes as people read them, in the user's locale.
#include "core/shell/units.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString ReadableSize(qint64 bytes)
{
    // Powers of 1024 with the familiar "KB", "MB" names, as file managers of the desktop show them.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString ExactSize(qint64 bytes)
{
    return QLocale().toString(bytes) + u" bytes"_s;
}
