// Diagnostic log "pvx.log": a switch and a file opened at the first logged line.
#include "core/shell/log.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic_bool g_enabled{false};

QMutex &LogMutex()
{
    static QMutex m;
    return m;
}

// Kept open until the process ends.
QFile *&LogFile()
{
    static QFile *file = nullptr;
    return file;
}

// The log may hold paths and error texts, so it is the owner's alone (0600), and it is never written
// through a symbolic link or into anything but a plain file (a link planted under its name would
// otherwise make the program overwrite the file it points to). -1 when it cannot be opened so.
int OpenLogFile()
{
    const int fd = ::open("pvx.log", O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || ::fchmod(fd, 0600) != 0 ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void LogLine(const QString &text)
{
    if (!g_enabled.load())
        return;
    QMutexLocker lock(&LogMutex());
    QFile *&file = LogFile();
    if (!file) {
        const int fd = OpenLogFile();
        if (fd < 0)
            return;
        file = new QFile;
        if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            delete file;
            file = nullptr;
            return;
        }
    }
    QByteArray line = text.toLocal8Bit();
    line.append('\n');
    file->write(line);
    file->flush();
}

void CloseLog()
{
    QMutexLocker lock(&LogMutex());
    delete LogFile();
    LogFile() = nullptr;
}

void SetLogEnabled(bool on)
{
    g_enabled.store(on);
}

bool LogEnabled()
{
    return g_enabled.load();
}

void InitLogFromEnvironment()
{
    if (qEnvironmentVariable("FOLIOQUELL_LOG") == QLatin1String("1"))
        SetLogEnabled(true);
}
