// Microsoft Cabinet files: writing with libgcab, reading with libmspack through a file layer of our own
// that hashes, counts and can stop what it writes.
#include "core/backup/cabinet.h"

#include "core/backup/backup_job.h"
#include "core/backup/sha256.h"
#include "core/shell/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")
#include <mspack.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// ---- GLib helpers ----------------------------------------------------------------------------------

struct GObjectUnref
{
    void operator()(gpointer p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref>;

struct GErrorHolder
{
    GError *error = nullptr;
    ~GErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    QString Text() const { return error ? QString::fromUtf8(error->message) : u"unknown error"_s; }
    bool Cancelled() const { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }
};

QByteArray NativePath(const QString &path)
{
    return QFile::encodeName(path);
}

qint64 FileSize(const QByteArray &native_path)
{
    struct stat st;
    return ::stat(native_path.constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

// ---- libmspack file layer ------------------------------------------------------------------------

// What a file opened for writing reports to: the digest, the count and the job that may stop it.
struct WriteSink
{
    xSha256 hash;
    qint64 written = 0;
    qint64 expected = 0;
    xJobControl *job = nullptr;
    int error = 0; // errno of a failed write or flush
    bool stopped = false;
};

struct FqSystem
{
    mspack_system sys; // first, so the library's pointer is ours
    WriteSink *sink = nullptr;
};

struct FqFile
{
    int fd = -1;
    WriteSink *sink = nullptr; // set for the file being extracted
};

FqFile *AsFile(mspack_file *f)
{
    return reinterpret_cast<FqFile *>(f);
}

mspack_file *SysOpen(mspack_system *self, const char *filename, int mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case MSPACK_SYS_OPEN_READ:
        flags |= O_RDONLY;
        break;
    case MSPACK_SYS_OPEN_WRITE:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case MSPACK_SYS_OPEN_UPDATE:
        flags |= O_RDWR;
        break;
    case MSPACK_SYS_OPEN_APPEND:
        flags |= O_RDWR | O_APPEND;
        break;
    default:
        return nullptr;
    }
    const int fd = ::open(filename, flags, 0666); // the umask applies; extraction goes into a private folder
    WriteSink *sink = reinterpret_cast<FqSystem *>(self)->sink;
    if (fd < 0) {
        if (mode == MSPACK_SYS_OPEN_WRITE && sink)
            sink->error = errno;
        return nullptr;
    }
    auto *f = new FqFile;
    f->fd = fd;
    if (mode == MSPACK_SYS_OPEN_WRITE)
        f->sink = sink;
    return reinterpret_cast<mspack_file *>(f);
}

void SysClose(mspack_file *file)
{
    FqFile *f = AsFile(file);
    if (!f)
        return;
    // What was extracted must be on the disk before it replaces anything.
    if (f->sink && ::fsync(f->fd) != 0 && !f->sink->error)
        f->sink->error = errno;
    ::close(f->fd);
    delete f;
}

int SysRead(mspack_file *file, void *buffer, int bytes)
{
    FqFile *f = AsFile(file);
    int total = 0;
    auto *out = static_cast<char *>(buffer);
    while (total < bytes) {
        const ssize_t n = ::read(f->fd, out + total, size_t(bytes - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        total += int(n);
    }
    return total;
}

int SysWrite(mspack_file *file, void *buffer, int bytes)
{
    FqFile *f = AsFile(file);
    WriteSink *sink = f->sink;
    if (sink && sink->job && sink->job->Cancelled()) {
        sink->stopped = true;
        return -1;
    }
    const auto *in = static_cast<const char *>(buffer);
    int total = 0;
    while (total < bytes) {
        const ssize_t n = ::write(f->fd, in + total, size_t(bytes - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (sink)
                sink->error = errno;
            return -1;
        }
        total += int(n);
    }
    if (sink) {
        sink->hash.Add(QByteArrayView(in, bytes));
        sink->written += bytes;
        if (sink->job)
            sink->job->Progress(sink->written, sink->expected);
    }
    return total;
}

int SysSeek(mspack_file *file, off_t offset, int mode)
{
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET
                       : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
                                                     : SEEK_END;
    return ::lseek(AsFile(file)->fd, offset, whence) < 0 ? -1 : 0;
}

off_t SysTell(mspack_file *file)
{
    return ::lseek(AsFile(file)->fd, 0, SEEK_CUR);
}

void SysMessage(mspack_file *, const char *, ...)
{
    // The library's warnings are not shown; its error codes say what went wrong.
}

void *SysAlloc(mspack_system *, size_t bytes)
{
    return std::malloc(bytes);
}

void SysFree(void *ptr)
{
    std::free(ptr);
}

void SysCopy(void *src, void *dest, size_t bytes)
{
    std::memcpy(dest, src, bytes);
}

QString MspackErrorText(int code)
{
    switch (code) {
    case MSPACK_ERR_OPEN:
        return u"the file cannot be opened"_s;
    case MSPACK_ERR_READ:
        return u"the file ends too early (it is truncated or damaged)"_s;
    case MSPACK_ERR_WRITE:
        return u"the extracted data cannot be written"_s;
    case MSPACK_ERR_SEEK:
        return u"the file ends too early (it is truncated or damaged)"_s;
    case MSPACK_ERR_NOMEMORY:
        return u"there is not enough memory"_s;
    case MSPACK_ERR_SIGNATURE:
        return u"it is not a cabinet file"_s;
    case MSPACK_ERR_DATAFORMAT:
        return u"the cabinet is damaged (bad format)"_s;
    case MSPACK_ERR_CHECKSUM:
        return u"the cabinet is damaged (checksum error)"_s;
    case MSPACK_ERR_DECRUNCH:
        return u"the cabinet is damaged (its compressed data cannot be unpacked)"_s;
    default:
        return u"error %1 of the cabinet reader"_s.arg(code);
    }
}

} // namespace

QString CabinetMemberFileName(const QString &stored_name)
{
    const qsizetype cut = std::max(stored_name.lastIndexOf(u'\\'), stored_name.lastIndexOf(u'/'));
    const QString name = stored_name.mid(cut + 1);
    if (name.isEmpty() || name == "."_L1 || name == ".."_L1)
        return {};
    return name;
}

// ---- writing -----------------------------------------------------------------------------------------

void WriteCabinet(const QString &path, const QList<xCabMember> &members, xJobControl *job)
{
    qint64 total = 0;
    GRef<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    for (const xCabMember &m : members) {
        const QByteArray native = NativePath(m.path);
        if (!QFileInfo(m.path).isFile())
            throw xError(u"The file \"%1\" to put into the backup does not exist."_s.arg(m.path));
        total += FileSize(native);
        GRef<GFile> source(g_file_new_for_path(native.constData()));
        GRef<GCabFile> cab_file(gcab_file_new_with_file(m.name.toUtf8().constData(), source.get()));
        GErrorHolder err;
        if (!gcab_folder_add_file(folder.get(), cab_file.get(), FALSE, nullptr, &err.error))
            throw xError(u"Cannot add \"%1\" to the cabinet: %2"_s.arg(m.name, err.Text()));
    }
    if (total >= kCabinetLimit)
        throw xError(u"The database (%1 bytes) is larger than a cabinet file can hold (4 GB)."_s.arg(total));

    GRef<GCabCabinet> cabinet(gcab_cabinet_new());
    {
        GErrorHolder err;
        if (!gcab_cabinet_add_folder(cabinet.get(), folder.get(), &err.error))
            throw xError(u"Cannot make the cabinet: %1"_s.arg(err.Text()));
    }

    const QByteArray native_out = NativePath(path);
    GRef<GFile> out_file(g_file_new_for_path(native_out.constData()));
    GRef<GFileOutputStream> out;
    {
        GErrorHolder err;
        out.reset(g_file_create(out_file.get(), G_FILE_CREATE_NONE, nullptr, &err.error));
        if (!out)
            throw xError(
                u"Cannot create the file \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), err.Text()));
    }

    // The library writes in one call; a watcher reports the growing file and passes a cancellation on.
    GRef<GCancellable> cancellable(g_cancellable_new());
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        while (!wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished; })) {
            if (!job)
                continue;
            if (job->Cancelled())
                g_cancellable_cancel(cancellable.get());
            job->Progress(std::min(FileSize(native_out), total), total);
        }
    });
    GErrorHolder write_err;
    const bool written = gcab_cabinet_write_simple(cabinet.get(), G_OUTPUT_STREAM(out.get()), nullptr,
                                                   nullptr, cancellable.get(), &write_err.error);
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    wake.notify_all();
    watcher.join();

    GErrorHolder close_err;
    const bool closed = g_output_stream_close(G_OUTPUT_STREAM(out.get()), nullptr, &close_err.error);
    if (!written) {
        if (write_err.Cancelled() || (job && job->Cancelled()))
            CheckJob(job);
        throw xError(
            u"Cannot write the cabinet \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), write_err.Text()));
    }
    if (!closed)
        throw xError(
            u"Cannot write the cabinet \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), close_err.Text()));
    if (FileSize(native_out) >= kCabinetLimit)
        throw xError(u"The backup would be larger than a cabinet file can hold (4 GB)."_s);

    // On the disk before the file gets its final name.
    const int fd = ::open(native_out.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int sync_errno = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw xError(u"Cannot write the cabinet \"%1\": %2"_s.arg(
            QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(sync_errno))));
    if (job)
        job->Progress(total, total);
}

// ---- reading -----------------------------------------------------------------------------------------

struct xCabinetReader::Impl
{
    FqSystem system;
    mscab_decompressor *cabd = nullptr;
    mscabd_cabinet *cab = nullptr;
    QByteArray native_path; // must outlive the open cabinet
    QList<mscabd_file *> files;

    ~Impl()
    {
        if (cabd) {
            if (cab)
                cabd->close(cabd, cab);
            mspack_destroy_cab_decompressor(cabd);
        }
    }
};

xCabinetReader::xCabinetReader(const QString &path) : d_(std::make_unique<Impl>()), path_(path)
{
    mspack_system &sys = d_->system.sys;
    sys.open = SysOpen;
    sys.close = SysClose;
    sys.read = SysRead;
    sys.write = SysWrite;
    sys.seek = SysSeek;
    sys.tell = SysTell;
    sys.message = SysMessage;
    sys.alloc = SysAlloc;
    sys.free = SysFree;
    sys.copy = SysCopy;
    sys.null_ptr = nullptr;
    int selftest = MSPACK_ERR_OK;
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK)
        throw xError(u"The cabinet library does not match this program (self-test %1)."_s.arg(selftest));

    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        throw xError(u"The backup \"%1\" does not exist."_s.arg(shown));
    {
        // Every cabinet starts with "MSCF"; anything else is not one, however short it is.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw xError(u"The backup \"%1\" cannot be read: %2."_s.arg(shown, probe.errorString()));
        if (probe.read(4) != "MSCF")
            throw xError(
                u"The backup \"%1\" cannot be read: %2."_s.arg(shown, MspackErrorText(MSPACK_ERR_SIGNATURE)));
    }
    d_->cabd = mspack_create_cab_decompressor(&sys);
    if (!d_->cabd)
        throw xError(u"Cannot start the cabinet reader."_s);
    d_->native_path = NativePath(path);
    d_->cab = d_->cabd->open(d_->cabd, d_->native_path.constData());
    if (!d_->cab)
        throw xError(u"The backup \"%1\" cannot be read: %2."_s.arg(
            shown, MspackErrorText(d_->cabd->last_error(d_->cabd))));
    for (mscabd_file *f = d_->cab->files; f; f = f->next) {
        const QString stored = (f->attribs & MSCAB_ATTRIB_UTF_NAME) ? QString::fromUtf8(f->filename)
                                                                    : QString::fromLatin1(f->filename);
        members_.append({CabinetMemberFileName(stored), stored, qint64(f->length)});
        d_->files.append(f);
    }
}

xCabinetReader::~xCabinetReader() = default;

const xCabinetReader::Member *xCabinetReader::Find(const QString &name) const
{
    for (const Member &m : members_)
        if (!m.name.isEmpty() && m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

QString xCabinetReader::Extract(const Member &member, const QString &folder, QByteArray *sha256,
                                xJobControl *job)
{
    const qsizetype index = &member - members_.constData();
    if (index < 0 || index >= members_.size() || member.name.isEmpty())
        throw xError(u"The backup has no member \"%1\"."_s.arg(member.stored_name));
    const QString target = QDir(folder).filePath(member.name);
    const QByteArray native_target = NativePath(target);

    WriteSink sink;
    sink.expected = member.size;
    sink.job = job;
    d_->system.sink = &sink;
    const int result = d_->cabd->extract(d_->cabd, d_->files[index], native_target.constData());
    d_->system.sink = nullptr;

    if (result != MSPACK_ERR_OK || sink.error || sink.stopped) {
        QFile::remove(target);
        CheckJob(job);
        if (sink.error)
            throw xError(u"Cannot write \"%1\": %2"_s.arg(QDir::toNativeSeparators(target),
                                                          QString::fromLocal8Bit(std::strerror(sink.error))));
        throw xError(u"The backup \"%1\" cannot be read: %2."_s.arg(QDir::toNativeSeparators(path_),
                                                                    MspackErrorText(result)));
    }
    if (sink.written != member.size) {
        QFile::remove(target);
        throw xError(u"The backup \"%1\" is damaged: its member \"%2\" is incomplete."_s.arg(
            QDir::toNativeSeparators(path_), member.stored_name));
    }
    if (sha256)
        *sha256 = sink.hash.Result();
    return target;
}
