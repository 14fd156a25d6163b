// Whether a working file is still in use: the open files of every readable process, office lock files.
#include "core/store/file_in_use.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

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

namespace {

const QString kProfileArg = u"-env:UserInstallation="_s;

// The profile a LibreOffice process uses: the one its command line names, else the user's default one.
QString ProfileOf(const QList<QByteArray> &argv)
{
    for (const QByteArray &a : argv)
        if (a.startsWith(kProfileArg.toUtf8()))
            return QString::fromUtf8(a.mid(kProfileArg.size()));
    return u"file://"_s + QDir::homePath() + u"/.config/libreoffice/4"_s;
}

// Drops a trailing "/" so that profile addresses compare.
QString Normalised(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

bool OfficeProcessRunning(const QString &profile)
{
    const uint self_uid = QFileInfo(u"/proc/self"_s).ownerId();
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        const QString proc = u"/proc/"_s + pid;
        if (QFileInfo(proc).ownerId() != self_uid)
            continue;
        QFile cmdline(proc + u"/cmdline"_s);
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> argv = cmdline.readAll().split('\0');
        const QByteArray argv0 = argv.value(0);
        const QByteArray name = argv0.mid(argv0.lastIndexOf('/') + 1);
        if (name != "soffice" && name != "soffice.bin" && name != "oosplash")
            continue;
        if (profile.isEmpty() || Normalised(ProfileOf(argv)) == Normalised(profile))
            return true;
    }
    return false;
}

bool OfficeLockHeld(const QString &path)
{
    const QFileInfo info(path);
    QFile lock(info.absolutePath() + u"/.~lock."_s + info.fileName() + u'#');
    if (!lock.exists())
        return false;
    // "author,login,machine,time,profile;" in LibreOffice's order (the author often empty); an unreadable
    // lock counts.
    if (!lock.open(QIODevice::ReadOnly))
        return true;
    QString text = QString::fromUtf8(lock.read(4096)).trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    const QStringList fields = text.split(u',');
    const QString host = fields.value(2).trimmed();
    if (!host.isEmpty() && host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return true; // another machine has it open
    return OfficeProcessRunning(fields.value(4).trimmed());
}
