// Import files: the checks that name why a file cannot be imported, and names that are not UTF-8.
#include "core/store/import_file.h"

#include "core/shell/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void CannotOpen(const QString &path, int err)
{
    QString why = QString::fromLocal8Bit(std::strerror(err));
    if (err == ELOOP)
        why += u" (a symbolic link loop)"_s;
    throw xError(u"Cannot open the file %1: %2"_s.arg(Shown(path), why));
}

// The bytes of the one entry of the folder whose name decodes to file_name; empty when none does.
QByteArray FindRawName(const QString &dir, const QString &file_name, const QString &path)
{
    DIR *d = ::opendir(QFile::encodeName(dir).constData());
    if (!d)
        return {};
    QList<QByteArray> found;
    while (dirent *e = ::readdir(d)) {
        const QByteArray raw(e->d_name);
        if (QFile::decodeName(raw) == file_name)
            found.append(raw);
    }
    ::closedir(d);
    if (found.size() > 1)
        throw xError(u"Cannot open the file %1: its name is not valid UTF-8 and %2 files of that folder "
                     u"read the same; rename them"_s.arg(Shown(path))
                         .arg(found.size()));
    return found.value(0);
}

} // namespace

xImportFile::xImportFile(const QString &path, const QString &work_dir) : path_(path)
{
    QByteArray raw = QFile::encodeName(path);
    struct stat st
    {
    };
    int rc = ::stat(raw.constData(), &st);
    if (rc != 0 && errno == ENOENT && path.contains(QChar::ReplacementCharacter)) {
        // The name was not valid UTF-8 and reached us decoded with replacement characters.
        const QFileInfo info(path);
        const QByteArray name = FindRawName(info.absolutePath(), info.fileName(), path);
        if (!name.isEmpty()) {
            raw = QFile::encodeName(info.absolutePath()) + '/' + name;
            rc = ::stat(raw.constData(), &st);
            if (rc == 0) {
                // Reached through a link whose name is the same bytes read as Latin-1 ("café"), so the
                // document gets a readable name and the right kind.
                // A folder per link: files of the same name may be prepared at once on several threads.
                static std::atomic<int> serial{0};
                const QString dir = QDir(work_dir).filePath(
                    u"import-name/%1"_s.arg(serial.fetch_add(1, std::memory_order_relaxed)));
                QDir().mkpath(dir);
                link_ = QDir(dir).filePath(QString::fromLatin1(name));
                QFile::remove(link_);
                if (::symlink(raw.constData(), QFile::encodeName(link_).constData()) != 0) {
                    link_.clear();
                    throw xError(u"Cannot open the file %1: its name is not valid UTF-8 and it cannot be "
                                 u"reached under another name: %2"_s.arg(
                                     Shown(path), QString::fromLocal8Bit(std::strerror(errno))));
                }
                path_ = link_;
            }
        }
    }
    if (rc != 0)
        CannotOpen(path, errno);
    if (S_ISDIR(st.st_mode))
        throw xError(u"Cannot import %1: it is a folder, not a file"_s.arg(Shown(path)));
    if (S_ISFIFO(st.st_mode))
        throw xError(u"Cannot import %1: it is a named pipe (FIFO), not a file"_s.arg(Shown(path)));
    if (S_ISSOCK(st.st_mode))
        throw xError(u"Cannot import %1: it is a socket, not a file"_s.arg(Shown(path)));
    if (!S_ISREG(st.st_mode))
        throw xError(u"Cannot import %1: it is a device, not a file"_s.arg(Shown(path)));
    const int fd = ::open(raw.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        CannotOpen(path, errno);
    ::close(fd);
    size_ = st.st_size;
}

xImportFile::~xImportFile()
{
    if (!link_.isEmpty()) {
        QFile::remove(link_);
        QDir().rmdir(QFileInfo(link_).absolutePath());
    }
}
