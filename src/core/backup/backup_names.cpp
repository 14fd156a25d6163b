// Names of backup cabinets and the listing of a backup folder.
#include "core/backup/backup_names.h"

#include "core/backup/cabinet.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString BackupFileName(const QDateTime &when)
{
    return u"pvx_db"_s + when.toString(u"yyyyMMddHHmmss"_s) + u".cab"_s;
}

QString BackupFileName(const QDateTime &when, int index)
{
    // Index 0 keeps the plain name, so the first cabinet of a set is named just like a backup in
    // one piece.
    if (index == 0)
        return BackupFileName(when);
    // The number shown is index + 1, so index 1 gives "_2" and index 2 gives "_3".
    return u"pvx_db"_s + when.toString(u"yyyyMMddHHmmss"_s) + u'_' + QString::number(index + 1) + u".cab"_s;
}

QString BackupFilePath(const QString &folder, const QDateTime &when)
{
    return QDir(folder).filePath(BackupFileName(when));
}

QDateTime BackupNameTime(const QString &file_name)
{
    // These are the 14 characters after the 6 of "pvx_db". The prefix itself is not compared. A
    // name too short to hold them yields fewer than 14 characters and is refused below.
    const QString digits = file_name.mid(6, 14);
    if (digits.size() != 14)
        return {};
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    auto number = [&](int from, int count) { return digits.mid(from, count).toInt(); };
    // Fixed positions are used: 4 digits of year, then 2 each of month, day, hour, minutes and
    // seconds.
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(8, 2), number(10, 2), number(12, 2));
    // "pvx_db20050231000000.cab" has all digits but names 31 February, so it gets a null
    // QDateTime.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QList<xBackupEntry> ListBackupFiles(const QString &folder)
{
    QList<xBackupEntry> result;
    // An empty folder name would make QDir look in the current directory, so it lists nothing
    // instead.
    if (folder.isEmpty())
        return result;
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({u"pvx_db*.cab"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        // The defaults describe a lone file: its own size, only its own name, and complete. They
        // stay when the file cannot be read as a cabinet.
        xBackupEntry entry{fi.fileName(), BackupNameTime(fi.fileName()), fi.size(), {fi.fileName()}, true};
        // A file that is not a cabinet is listed as it is; restoring it says what is wrong.
        const xCabinetSet set = CabinetSetOf(fi.filePath());
        // A cabinet whose header names a predecessor is a later part of a set and is not listed on
        // its own.
        if (set.continues)
            continue; // listed with the first cabinet of its set
        // For a readable cabinet, the set's total size, its present files and its completeness
        // replace the defaults.
        if (set.readable) {
            entry.size = set.size;
            entry.files.clear();
            for (const QString &path : set.files)
                entry.files.append(QFileInfo(path).fileName());
            entry.complete = set.complete;
        }
        result.append(entry);
    }
    return result;
}
