// Safe file writes: temporary file beside the target, checked writes, fsync, rename.
#include "core/shell/safe_file.h"

#include "core/shell/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The mode a new file gets from the user's umask (read by setting it and putting it back).
mode_t NewFileMode()
{
    // The umask can only be read by setting it, so a temporary mask is set and the old one is put
    // back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // For example, a umask of 022 gives 0666 & ~022 = 0644.
    return 0666 & ~mask;
}

} // namespace

xSafeFileWriter::xSafeFileWriter(const QString &path) : path_(path)
{
    const QFileInfo info(path);
    // The name is hidden and lies in the target's folder, so the later rename stays on one file
    // system; "/a/b.txt" gives "/a/.b.txt.XXXXXX".
    temp_ = QFile::encodeName(QDir(info.absolutePath()).filePath(u"."_s + info.fileName() + u".XXXXXX"_s));
    // mkostemp fills in the X's inside temp_ itself; temp_ then names the file for unlink and
    // rename.
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0)
        Fail(errno);
    // The new file gets the old one's permissions, or those of any new file of the user.
    struct stat st
    {
    };
    // Only the permission bits are copied from an existing target, not its owner or group.
    const mode_t mode =
        ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    ::fchmod(fd_, mode);
}

xSafeFileWriter::~xSafeFileWriter()
{
    // A writer dropped without Commit, or after a throw, removes its temporary file and leaves the
    // target as it was.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.constData());
    }
}

void xSafeFileWriter::Fail(int err)
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.constData());
        // With the descriptor marked closed, the destructor does not close or unlink a second
        // time.
        fd_ = -1;
    }
    throw xError(u"Cannot write \"%1\": %2"_s.arg(QDir::toNativeSeparators(path_),
                                                  QString::fromLocal8Bit(std::strerror(err))));
}

void xSafeFileWriter::Write(const char *data, qint64 size)
{
    if (fd_ < 0)
        throw xError(u"Cannot write \"%1\": the file is closed"_s.arg(QDir::toNativeSeparators(path_)));
    while (size > 0) {
        // Each call writes at most 1 GiB; a short write continues from where it stopped.
        const ssize_t n = ::write(fd_, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        // A write of zero bytes is treated as a full disk, so the loop cannot spin forever.
        if (n == 0)
            Fail(ENOSPC);
        data += n;
        size -= n;
    }
}

void xSafeFileWriter::Commit()
{
    if (fd_ < 0)
        throw xError(u"Cannot write \"%1\": the file is closed"_s.arg(QDir::toNativeSeparators(path_)));
    // fsync runs before the rename, so the new name never points to contents still unwritten.
    if (::fsync(fd_) != 0)
        Fail(errno);
    if (::close(fd_) != 0) {
        fd_ = -1;
        // errno is saved before unlink, which may change it.
        const int err = errno;
        ::unlink(temp_.constData());
        throw xError(u"Cannot write \"%1\": %2"_s.arg(QDir::toNativeSeparators(path_),
                                                      QString::fromLocal8Bit(std::strerror(err))));
    }
    fd_ = -1;
    // rename replaces the target in one step, so readers see either the whole old file or the
    // whole new one.
    if (::rename(temp_.constData(), QFile::encodeName(path_).constData()) != 0) {
        const int err = errno;
        ::unlink(temp_.constData());
        throw xError(u"Cannot write \"%1\": %2"_s.arg(QDir::toNativeSeparators(path_),
                                                      QString::fromLocal8Bit(std::strerror(err))));
    }
}

void WriteFileSafely(const QString &path, const QByteArray &bytes)
{
    xSafeFileWriter w(path);
    w.Write(bytes);
    w.Commit();
}
