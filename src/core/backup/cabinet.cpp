// Microsoft Cabinet files read with libmspack through a file layer of our own that buffers what it reads and
// hashes, counts, joins and can stop what it writes.
#include "core/backup/cabinet.h"

#include "core/backup/backup_job.h"
#include "core/backup/sha256.h"
#include "core/shell/background.h"
#include "core/shell/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mspack.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kReadBuffer = 256 << 10; // bytes read from a cabinet at a time
constexpr qsizetype kWriteBuffer = 1 << 20;  // extracted bytes gathered before they are hashed and written
// 32 MiB, the distance Consume lets written bytes run ahead of the last sync_file_range request.
constexpr qint64 kKickBytes = 32 << 20;      // written bytes after which the disk is asked to start on them
constexpr int kDecompressBuffer = 64 << 10;  // the decompressors' input buffer
// Both the set walk and the reader stop at this many cabinets, so names that chain back on
// themselves cannot loop forever.
constexpr int kMaxCabinets = 0xFFFF;         // a set counts its cabinets in 16 bits

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// ---- libmspack file layer ------------------------------------------------------------------------

// Where extracted bytes go: the decompressor fills buffers and a helper thread writes them to the target (or
// nowhere), hashes and counts them, so that unpacking, hashing and writing run at once.
class WriteSink
{
public:
    // expected is the total of the members' sizes, used only for progress reports. fd is -1 when
    // the bytes are only hashed and counted.
    WriteSink(int fd, qint64 expected, xJobControl *job) : fd_(fd), expected_(expected), job_(job)
    {
        for (int i = 0; i < kSinkBuffers; ++i) {
            free_.emplace_back();
            // The 64 KiB above kWriteBuffer leave room for the chunk that carries a buffer past
            // its 1 MiB mark, so that chunk does not reallocate it.
            free_.back().reserve(size_t(kWriteBuffer) + (64 << 10));
        }
        // One of the four buffers becomes current_ and three stay free. The helper starts only
        // once they all exist.
        current_ = TakeFree();
        thread_ = StartInBackground([this](xBackgroundTask &) { Run(); });
    }
    ~WriteSink() { Stop(); }
    WriteSink(const WriteSink &) = delete;
    WriteSink &operator=(const WriteSink &) = delete;

    // ExtractJoined resets this before each member and compares it with the member's size
    // afterwards.
    qint64 member_written = 0; // bytes of the member being extracted
    // Only Add sets this, and only on cancellation. ExtractJoined then drains the helper and
    // throws xCancelled.
    bool stopped = false;      // the job was cancelled

    // Takes bytes of the member being extracted; false when a write failed or the job was cancelled.
    bool Add(const char *data, int bytes)
    {
        // Cancellation is checked on every write call. Returning false makes SysWrite return -1,
        // which ends the library's extraction.
        if (job_ && job_->Cancelled()) {
            stopped = true;
            return false;
        }
        current_.insert(current_.end(), data, data + bytes);
        member_written += bytes;
        // A buffer is handed over only once it reaches 1 MiB. The result of HandOver carries an
        // earlier failed write back to the decompressor at the next handover.
        return qsizetype(current_.size()) < kWriteBuffer || HandOver();
    }

    // Waits until everything taken is written and hashed; false when a write failed.
    bool Finish()
    {
        // The last partial buffer has not reached kWriteBuffer yet and is handed over here.
        if (!current_.empty())
            HandOver();
        Stop();
        return error_ == 0;
    }

    int error() const { return error_; }
    QByteArray Digest() { return hash_.Result(); }

private:
    static constexpr int kSinkBuffers = 4;

    std::vector<char> TakeFree()
    {
        std::vector<char> b = std::move(free_.back());
        free_.pop_back();
        return b;
    }

    // The decompressor is blocked here while no buffer is free, so unpacking never runs more than
    // the four buffers ahead of the helper's writes.
    bool HandOver()
    {
        std::unique_lock lock(mutex_);
        full_.push_back(std::move(current_));
        wake_.notify_all();
        // If the helper has stopped on an error, this wait still ends, because Run keeps returning
        // every buffer to free_.
        wake_.wait(lock, [&] { return !free_.empty(); });
        current_ = TakeFree();
        return error_ == 0;
    }

    // Stop is called by both Finish and the destructor. Setting closing_ under the lock means the
    // helper cannot miss the wake-up between its check and its wait.
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        thread_.Wait();
    }

    void Run()
    {
        for (;;) {
            std::vector<char> buffer;
            bool failed = false;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return !full_.empty() || closing_; });
                // The helper exits only when closing and nothing is queued, so every handed-over
                // buffer is consumed before Stop returns.
                if (full_.empty())
                    return;
                buffer = std::move(full_.front());
                full_.pop_front();
                // Once a write has failed, later buffers are neither written nor hashed. They are
                // still freed so that HandOver can go on.
                failed = error_ != 0;
            }
            if (!failed) {
                const int error = Consume(buffer);
                if (error) {
                    std::lock_guard lock(mutex_);
                    error_ = error;
                }
            }
            // clear keeps the vector's capacity, so the buffer goes back to free_ ready to be
            // filled without allocating.
            buffer.clear();
            {
                std::lock_guard lock(mutex_);
                free_.push_back(std::move(buffer));
            }
            wake_.notify_all();
        }
    }

    // Writes, hashes and counts one buffer; the errno of a failed write, else 0.
    int Consume(const std::vector<char> &buffer)
    {
        // With fd -1 (an extraction with no target) the bytes are only hashed and counted.
        const char *data = buffer.data();
        const size_t size = buffer.size();
        if (fd_ >= 0) {
            size_t done = 0;
            // The loop continues after short writes and retries writes interrupted by a signal.
            // Any other failure returns its errno, which Run records as error_.
            while (done < size) {
                const ssize_t n = ::write(fd_, data + done, size - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return errno;
                done += size_t(n);
            }
        }
        hash_.Add(QByteArrayView(data, qsizetype(size)));
        written_ += qint64(size);
        // For example, after 40 MiB written with kicked_ at 0, the disk is asked to start on bytes
        // 0..40 MiB and kicked_ becomes 40 MiB. The call's result is not checked.
        if (fd_ >= 0 && written_ - kicked_ >= kKickBytes) {
            // The disk starts on what was written while the rest is unpacked, so the flush at the end is
            // short.
            ::sync_file_range(fd_, off_t(kicked_), off_t(written_ - kicked_), SYNC_FILE_RANGE_WRITE);
            kicked_ = written_;
        }
        // Progress runs on the helper thread, counting bytes written against the members' total
        // size.
        if (job_)
            job_->Progress(written_, expected_);
        return 0;
    }

    const int fd_;
    const qint64 expected_;
    xJobControl *const job_;
    std::vector<char> current_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Each buffer is always in one place: current_ (being filled), full_ (queued for the helper,
    // in order), free_, or the helper's hands.
    std::deque<std::vector<char>> full_;
    std::vector<std::vector<char>> free_;
    bool closing_ = false;
    // This holds the errno of the first failed write and is read and written only under mutex_.
    int error_ = 0;
    xSha256 hash_;
    qint64 written_ = 0;
    qint64 kicked_ = 0;
    xBackgroundTask thread_;
};

struct FqSystem
{
    // Because sys is the first member of a standard-layout struct, the mspack_system pointer the
    // library passes back can be cast to FqSystem, as SysOpen does.
    mspack_system sys; // first, so the library's pointer is ours
    // ExtractJoined sets this only around each extract call. Otherwise it is null and opening for
    // writing fails.
    WriteSink *sink = nullptr;
};

// One struct serves two kinds of file. A cabinet being read has an fd and a read buffer; a member
// being written has fd -1 and a sink.
struct FqFile
{
    int fd = -1;
    WriteSink *sink = nullptr; // set for the member being extracted: its bytes go there
    // Reading: the file's bytes from buffer_at on, and the position the library sees.
    std::vector<char> buffer;
    qsizetype buffer_pos = 0;
    off_t buffer_at = 0;
    off_t pos = 0;
};

// The library passes back only the pointers SysOpen returned, which are always FqFile.
FqFile *AsFile(mspack_file *f)
{
    return reinterpret_cast<FqFile *>(f);
}

mspack_file *SysOpen(mspack_system *self, const char *filename, int mode)
{
    WriteSink *sink = reinterpret_cast<FqSystem *>(self)->sink;
    // The file name is ignored when writing: the name given to extract is never created on disk,
    // and the bytes go only to the sink.
    if (mode == MSPACK_SYS_OPEN_WRITE) {
        // Only members are written, and only into the sink of the extraction under way.
        if (!sink)
            return nullptr;
        auto *f = new FqFile;
        f->sink = sink;
        return reinterpret_cast<mspack_file *>(f);
    }
    // Any mode other than reading or writing is refused.
    if (mode != MSPACK_SYS_OPEN_READ)
        return nullptr;
    const int fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto *f = new FqFile;
    f->fd = fd;
    return reinterpret_cast<mspack_file *>(f);
}

void SysClose(mspack_file *file)
{
    FqFile *f = AsFile(file);
    if (!f)
        return;
    if (f->fd >= 0)
        ::close(f->fd);
    delete f;
}

// Reads are served from a buffer of up to 256 KiB, refilled at pos when it runs out. For example,
// asking 100 bytes with 30 left copies the 30, refills, then copies 70. At end of file fewer bytes
// are returned, and -1 is returned on a read error or on a write-only file.
int SysRead(mspack_file *file, void *buffer, int bytes)
{
    FqFile *f = AsFile(file);
    if (f->fd < 0)
        return -1;
    auto *out = static_cast<char *>(buffer);
    int total = 0;
    while (total < bytes) {
        const qsizetype have = qsizetype(f->buffer.size()) - f->buffer_pos;
        if (have > 0) {
            const int n = int(std::min<qsizetype>(have, bytes - total));
            std::memcpy(out + total, f->buffer.data() + f->buffer_pos, size_t(n));
            f->buffer_pos += n;
            f->pos += n;
            total += n;
            continue;
        }
        f->buffer.resize(size_t(kReadBuffer));
        ssize_t n = 0;
        // pread reads at an explicit offset and leaves the descriptor's own offset alone, so
        // seeking only has to change pos.
        do
            n = ::pread(f->fd, f->buffer.data(), f->buffer.size(), f->pos);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            f->buffer.clear();
            return -1;
        }
        f->buffer.resize(size_t(n));
        f->buffer_at = f->pos;
        f->buffer_pos = 0;
        // End of file: the loop stops and returns whatever was copied, which may be 0.
        if (n == 0)
            break;
    }
    return total;
}

int SysWrite(mspack_file *file, void *buffer, int bytes)
{
    WriteSink *sink = AsFile(file)->sink;
    // A write is all or nothing: every byte is taken, or -1 is returned on cancellation, a failed
    // write or a missing sink.
    return sink && sink->Add(static_cast<const char *>(buffer), bytes) ? bytes : -1;
}

int SysSeek(mspack_file *file, off_t offset, int mode)
{
    FqFile *f = AsFile(file);
    if (f->fd < 0)
        return -1;
    // MSPACK_SYS_SEEK_START uses the offset as it is.
    off_t target = offset;
    if (mode == MSPACK_SYS_SEEK_CUR) {
        target = f->pos + offset;
    } else if (mode == MSPACK_SYS_SEEK_END) {
        // lseek here only finds the file's size. Reads go through pread at pos, so the
        // descriptor's offset does not matter.
        const off_t end = ::lseek(f->fd, 0, SEEK_END);
        if (end < 0)
            return -1;
        target = end + offset;
    }
    if (target < 0)
        return -1;
    // Inside the buffer the bytes stay; anywhere else the next read fills it anew.
    if (target >= f->buffer_at && target <= f->buffer_at + off_t(f->buffer.size())) {
        // With buffer_at 0 and 262144 bytes buffered, a seek to 1000 keeps the buffer. A seek to
        // 262144 also keeps it, leaving nothing to read so the next read refills. A seek beyond
        // that drops the buffer, and buffer_at is reset at the next refill.
        f->buffer_pos = qsizetype(target - f->buffer_at);
    } else {
        f->buffer.clear();
        f->buffer_pos = 0;
    }
    f->pos = target;
    return 0;
}

off_t SysTell(mspack_file *file)
{
    return AsFile(file)->pos;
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
        // A read error and a seek error get the same text, since both show the file ending too
        // early.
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

// A decompressor over our file layer.
struct Decompressor
{
    FqSystem system;
    mscab_decompressor *cabd = nullptr;

    Decompressor()
    {
        // Every entry of the table is filled in before the self-test and before the library is
        // given the table.
        mspack_system &sys = system.sys;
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
        // The self-test fails when the library and this program disagree on the library's basic
        // types.
        MSPACK_SYS_SELFTEST(selftest);
        if (selftest != MSPACK_ERR_OK)
            throw xError(u"The cabinet library does not match this program (self-test %1)."_s.arg(selftest));
        // The library keeps &system.sys, so a Decompressor must stay where it is; copying is
        // deleted.
        cabd = mspack_create_cab_decompressor(&sys);
        if (!cabd)
            throw xError(u"Cannot start the cabinet reader."_s);
        // This sets the decompressors' input buffer to 64 KiB.
        cabd->set_param(cabd, MSCABD_PARAM_DECOMPBUF, kDecompressBuffer);
    }
    ~Decompressor() { mspack_destroy_cab_decompressor(cabd); }
    Decompressor(const Decompressor &) = delete;
    Decompressor &operator=(const Decompressor &) = delete;
};

QString HeaderText(const char *text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The file called name in the folder: exactly so, else in any letter case (a copy through a file system that
// changed it); empty when there is none.
QString FileBeside(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // The case-insensitive search also looks at hidden files and returns the first match in the
    // listing.
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

// The next cabinet's name as its predecessor's header gives it, when it is a plain file name.
QString NextName(const mscabd_cabinet *cab)
{
    // An empty result means this cabinet is the last of its set.
    if (!(cab->flags & MSCAB_HDR_NEXTCAB) || !cab->nextname)
        return {};
    return HeaderText(cab->nextname);
}

} // namespace

QString CabinetMemberFileName(const QString &stored_name)
{
    // Only the part after the last slash or backslash is kept, so "data\\pvx.sqlite" gives
    // "pvx.sqlite". A name that is empty, "." or ".." after the cut gives an empty result, which
    // callers treat as unusable.
    const qsizetype cut = std::max(stored_name.lastIndexOf(u'\\'), stored_name.lastIndexOf(u'/'));
    const QString name = stored_name.mid(cut + 1);
    if (name.isEmpty() || name == "."_L1 || name == ".."_L1)
        return {};
    return name;
}

xCabinetSet CabinetSetOf(const QString &path)
{
    xCabinetSet set;
    // Nothing is thrown out of here. If the reader cannot start, the catch below leaves the set as
    // not readable, with no files.
    try {
        Decompressor d;
        QString current = path;
        int expected_index = -1;
        int set_id = -1;
        // The walk ends at a cabinet that cannot be opened, a foreign or repeated one, a next name
        // that is not a plain file name, or when the next cabinet is missing from the folder.
        while (!current.isEmpty() && set.files.size() < kMaxCabinets) {
            const QByteArray native = QFile::encodeName(current);
            mscabd_cabinet *cab = d.cabd->open(d.cabd, native.constData());
            if (!cab)
                break;
            // The first cabinet fixes the set id. Each later one must carry that id and the index
            // one above its predecessor's.
            const bool belongs = set_id < 0 || (cab->set_id == set_id && cab->set_index == expected_index);
            if (set_id < 0) {
                set.readable = true;
                // readable and continues come from the first file only; continues means path is a
                // later cabinet of some set.
                set.continues = (cab->flags & MSCAB_HDR_PREVCAB) != 0;
                set_id = cab->set_id;
            }
            const QString next = NextName(cab);
            expected_index = cab->set_index + 1;
            d.cabd->close(d.cabd, cab);
            // A foreign or already-seen cabinet is not counted and ends the walk with complete
            // still false.
            if (!belongs || set.files.contains(current))
                break;
            set.files.append(current);
            set.size += QFileInfo(current).size();
            if (next.isEmpty()) {
                set.complete = true;
                break;
            }
            // Later cabinets are looked up in the first file's folder. A next name with folder
            // parts makes current empty, which ends the walk as incomplete.
            current =
                CabinetMemberFileName(next) == next ? FileBeside(QFileInfo(path).path(), next) : QString();
        }
    } catch (const xError &) {
        // Without a reader nothing is known of the file.
    }
    return set;
}

// ---- reading -----------------------------------------------------------------------------------------

struct xCabinetReader::Impl
{
    Decompressor d;
    mscabd_cabinet *first = nullptr; // the set, its cabinets joined behind it
    QList<QByteArray> native_paths;  // must outlive the open cabinets
    QList<mscabd_file *> files;

    ~Impl()
    {
        if (first)
            d.cabd->close(d.cabd, first);
    }
};

// First the file is checked for existence and its signature. Then the first cabinet is opened,
// each next cabinet named in a header is found, checked and joined, and finally the joined set's
// files are listed as members.
xCabinetReader::xCabinetReader(const QString &path, const NextCabinet &next) : d_(std::make_unique<Impl>())
{
    const QString shown = Shown(path);
    if (!QFileInfo(path).isFile())
        throw xError(u"The backup \"%1\" does not exist."_s.arg(shown));
    {
        // Every cabinet starts with "MSCF"; anything else is not one, however short it is.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw xError(u"The backup \"%1\" cannot be read: %2."_s.arg(shown, probe.errorString()));
        // A file of fewer than 4 bytes reads back fewer bytes, so it fails this comparison too.
        if (probe.read(4) != "MSCF")
            throw xError(
                u"The backup \"%1\" cannot be read: %2."_s.arg(shown, MspackErrorText(MSPACK_ERR_SIGNATURE)));
    }
    mscab_decompressor *cabd = d_->d.cabd;
    auto open = [&](const QString &file) {
        // The encoded path is stored before the cabinet is opened, because the library keeps the
        // pointer it is given.
        d_->native_paths.append(QFile::encodeName(file));
        mscabd_cabinet *cab = cabd->open(cabd, d_->native_paths.back().constData());
        if (!cab)
            throw xError(u"The backup \"%1\" cannot be read: %2."_s.arg(
                Shown(file), MspackErrorText(cabd->last_error(cabd))));
        return cab;
    };
    d_->first = open(path);
    files_.append(path);
    // A later cabinet of a set is refused. The message names the first cabinet as this one's
    // header gives it.
    if (d_->first->flags & MSCAB_HDR_PREVCAB)
        throw xError(
            u"\"%1\" is a later cabinet of the backup \"%2\"; restore that one (with this file beside "
            u"it)."_s.arg(shown, HeaderText(d_->first->prevname)));

    // The cabinets of the set, each named by the header of the one before it.
    for (mscabd_cabinet *last = d_->first; !NextName(last).isEmpty();) {
        const QString name = NextName(last);
        // For example, a next name of "..\\other.cab" cuts to "other.cab", which differs from the
        // name, so it is refused.
        if (CabinetMemberFileName(name) != name)
            throw xError(
                u"The backup \"%1\" names its next cabinet \"%2\" outside its folder."_s.arg(shown, name));
        // The caller's next callback, when given, decides where a named cabinet is. Otherwise it
        // is looked for beside the first cabinet.
        const QString file = next ? next(name) : FileBeside(QFileInfo(path).path(), name);
        if (file.isEmpty() || !QFileInfo(file).isFile())
            throw xError(
                u"The backup \"%1\" is incomplete: its cabinet \"%2\" is missing. A large backup is a "
                u"set of cabinets; keep them together in one folder."_s.arg(shown, name));
        // A path seen before, or a 65535th cabinet, ends the chain with an error, so names that
        // point back at each other cannot loop.
        if (files_.contains(file) || files_.size() >= kMaxCabinets)
            throw xError(u"The cabinets of the backup \"%1\" name each other in a circle."_s.arg(shown));
        mscabd_cabinet *cab = open(file);
        // The cabinet is closed here because it has not been joined to the set. Only a cabinet of
        // the same set with the next index is accepted.
        if (cab->set_id != last->set_id || cab->set_index != last->set_index + 1) {
            cabd->close(cabd, cab);
            throw xError(
                u"The cabinet \"%1\" does not belong to the backup \"%2\" (it is from another backup of "
                u"the same name)."_s.arg(Shown(file), shown));
        }
        // Joining lets a member that runs across cabinets be extracted in one piece.
        if (const int error = cabd->append(cabd, last, cab); error != MSPACK_ERR_OK) {
            cabd->close(cabd, cab);
            throw xError(u"The cabinet \"%1\" cannot be joined to the backup \"%2\": %3."_s.arg(
                Shown(file), shown, MspackErrorText(error)));
        }
        files_.append(file);
        last = cab;
    }

    for (mscabd_file *f = d_->first->files; f; f = f->next) {
        // Names flagged as UTF-8 are decoded as UTF-8, all others as Latin-1.
        const QString stored = (f->attribs & MSCAB_ATTRIB_UTF_NAME) ? QString::fromUtf8(f->filename)
                                                                    : QString::fromLatin1(f->filename);
        // A stored name with no usable last part gets an empty name: Find skips such a member and
        // Extract refuses it.
        members_.append({CabinetMemberFileName(stored), stored, qint64(f->length)});
        // d_->files runs parallel to members_, so a member's index in members_ picks its library
        // file entry.
        d_->files.append(f);
    }
}

xCabinetReader::~xCabinetReader() = default;

// The first member whose name matches in any letter case is returned.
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
    if (member.name.isEmpty())
        throw xError(u"The backup has no member \"%1\"."_s.arg(member.stored_name));
    // Only the member's bare name is joined to the folder, so a folder part in the stored name
    // cannot place the file elsewhere.
    const QString target = QDir(folder).filePath(member.name);
    ExtractJoined({&member}, target, sha256, job);
    return target;
}

// The members are written one after another into one file, and all their bytes are hashed
// together. An empty target writes nothing but still checks every member and gives the digest.
void xCabinetReader::ExtractJoined(const QList<const Member *> &members, const QString &target,
                                   QByteArray *sha256, xJobControl *job)
{
    const QString shown = Shown(files_.first());
    qint64 expected = 0;
    for (const Member *m : members) {
        // Each pointer must point into members_. Its distance from the start gives the index used
        // for both the check and d_->files.
        const qsizetype index = m - members_.constData();
        if (index < 0 || index >= members_.size())
            throw xError(u"The backup has no member \"%1\"."_s.arg(m->stored_name));
        expected += m->size;
    }
    int fd = -1;
    if (!target.isEmpty()) {
        // An existing target is truncated, and the new file's permissions are 0666 less the umask.
        fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            throw xError(u"Cannot write \"%1\": %2"_s.arg(Shown(target), ErrnoText(errno)));
    }
    // Whatever goes wrong: the helper stopped, the target closed and removed.
    struct Cleanup
    {
        // fd is held by reference, so once the close below sets it to -1 the cleanup does not
        // close it again.
        int &fd;
        const QString &target;
        FqSystem &system;
        bool done = false;
        ~Cleanup()
        {
            // The sink pointer is cleared first so the library cannot reach the sink after it is
            // gone.
            system.sink = nullptr;
            if (fd >= 0)
                ::close(fd);
            if (!done && !target.isEmpty())
                QFile::remove(target);
        }
    } cleanup{fd, target, d_->d.system};
    // sink is declared after cleanup, so it is destroyed first: the helper thread is stopped
    // before the cleanup closes the descriptor and removes the target.
    WriteSink sink(fd, expected, job);
    auto write_failure = [&](int error) {
        return xError(u"Cannot write \"%1\": %2"_s.arg(Shown(target), ErrnoText(error)));
    };

    if (job)
        job->Progress(0, expected);
    for (const Member *m : members) {
        sink.member_written = 0;
        d_->d.system.sink = &sink;
        // The "member" name is required by the library but unused, since SysOpen sends written
        // bytes to the sink.
        const int result = d_->d.cabd->extract(d_->d.cabd, d_->files[m - members_.constData()], "member");
        d_->d.system.sink = nullptr;
        // stopped is set only when the job is cancelled. Finish lets the helper finish, and
        // CheckJob then throws xCancelled, after which the cleanup removes the target.
        if (sink.stopped) {
            sink.Finish();
            CheckJob(job);
        }
        // A failed write is reported before the library's result, because the errno text says more
        // than the library's write error would.
        if (sink.error())
            throw write_failure(sink.error());
        if (result != MSPACK_ERR_OK)
            throw xError(u"The backup \"%1\" cannot be read: %2."_s.arg(shown, MspackErrorText(result)));
        // The bytes written must equal the size in the member's header. For example, 9 bytes
        // written for a 10-byte member is reported as damage.
        if (sink.member_written != m->size)
            throw xError(u"The backup \"%1\" is damaged: its member \"%2\" is incomplete."_s.arg(
                shown, m->stored_name));
    }
    // Finish returns only after the helper has written and hashed every buffer.
    if (!sink.Finish())
        throw write_failure(sink.error());
    // fd is set to -1 before close, so a failing close is not repeated by the cleanup. done is
    // still false then, so the target is removed.
    if (fd >= 0) {
        // What was extracted must be on the disk before it replaces anything.
        if (::fsync(fd) != 0)
            throw write_failure(errno);
        const int closing = fd;
        fd = -1;
        if (::close(closing) != 0)
            throw write_failure(errno);
    }
    // The target is kept, and the digest handed over, only after every step above has succeeded.
    cleanup.done = true;
    if (sha256)
        *sha256 = sink.Digest();
}
