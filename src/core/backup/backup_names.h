// Names of backup cabinets ("pvx_db" + yyyyMMddHHmmss + ".cab") and the listing of a backup folder.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// "pvx_db20050131140509.cab" for 31 January 2005, 14:05:09.
QString BackupFileName(const QDateTime &when);
// The name of cabinet index (0 = the first, named as above) of a backup too large for one cabinet:
// "pvx_db20050131140509_2.cab" for the second.
QString BackupFileName(const QDateTime &when, int index);
// The cabinet's path in the folder, joined without doubling a separator the folder ends with.
QString BackupFilePath(const QString &folder, const QDateTime &when);

// The moment encoded in a backup's name: characters 7..20 as year, month, day, hour, minutes, seconds.
// Invalid (a null QDateTime) when those characters are not digits forming a valid date and time.
QDateTime BackupNameTime(const QString &file_name);

struct xBackupEntry
{
    QString file_name;    // name inside the folder (of the first cabinet)
    QDateTime when;       // from the name; invalid when the name holds no valid date and time
    qint64 size = 0;      // bytes of all its cabinets
    QStringList files;    // the names of its cabinets present in the folder, first to last
    bool complete = true; // no cabinet of its set is missing
};

// The backups of the folder: the files matching "pvx_db*.cab" (in any case, as on the system the backups
// came from), by name, each set of cabinets once (under its first cabinet); folders are left out. A missing
// or unreadable folder lists nothing.
QList<xBackupEntry> ListBackupFiles(const QString &folder);
