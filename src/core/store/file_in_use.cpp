// Whether a working file is still in use: the open files of every readable process, office lock files.
#include "core/store/file_in_use.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

bool FileHeldOpen(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.at(0).isDigit() || pid == self)
            continue;
        const QDir fd_dir(u"/proc/"_s + pid + u"/fd"_s);
        // Processes of other users cannot be read; they cannot open our private folder either.
        const QStringList fds = fd_dir.entryList(QDir::System | QDir::NoDotAndDotDot | QDir::Files);
        for (const QString &fd : fds)
            if (QFile::symLinkTarget(fd_dir.filePath(fd)) == target)
                return true;
    }
    return false;
}

bool OfficeLockFilePresent(const QString &path)
{
    const QFileInfo info(path);
    return QFileInfo::exists(info.absolutePath() + u"/.~lock."_s + info.fileName() + u'#');
}
