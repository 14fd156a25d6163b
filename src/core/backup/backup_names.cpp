// Names of backup cabinets and the listing of a backup folder.
#include "core/backup/backup_names.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString BackupFileName(const QDateTime &when)
{
    return u"pvx_db"_s + when.toString(u"yyyyMMddHHmmss"_s) + u".cab"_s;
}

QString BackupFilePath(const QString &folder, const QDateTime &when)
{
    return QDir(folder).filePath(BackupFileName(when));
}

QDateTime BackupNameTime(const QString &file_name)
{
    const QString digits = file_name.mid(6, 14);
    if (digits.size() != 14)
        return {};
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    auto number = [&](int from, int count) { return digits.mid(from, count).toInt(); };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(8, 2), number(10, 2), number(12, 2));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QList<xBackupEntry> ListBackupFiles(const QString &folder)
{
    QList<xBackupEntry> result;
    if (folder.isEmpty())
        return result;
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({u"pvx_db*.cab"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files)
        result.append({fi.fileName(), BackupNameTime(fi.fileName()), fi.size()});
    return result;
}
