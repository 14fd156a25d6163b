// The cabinet writer: the members laid out into folders and cabinets by their sizes before a byte is written,
// then their data blocks compressed by a pool of threads (each block a complete deflate stream of its own,
// which every MSZIP reader accepts) and written in order by the calling thread.
//
// libgcab, the cabinet library of the desktop, compresses block after block in the calling thread, writes a
// single folder (so nothing past 2 GiB reads back) and no cabinet sets; it cannot be handed compressed
// blocks, so the cabinets are written here.
#include "core/backup/cabinet_writer.h"

#include "core/backup/backup_job.h"
#include "core/shell/background.h"
#include "core/shell/errors.h"
#include "core/shell/le_bytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// CFHEADER is 36 bytes when no reserve fields are present; HeaderBytes and CabinetHeader both
// build on this size.
constexpr int kHeaderSize = 36;  // CFHEADER without optional parts
constexpr int kFolderEntry = 8;  // CFFOLDER
constexpr int kFileEntry = 16;   // CFFILE without its name
constexpr int kDataHeader = 8;   // CFDATA: checksum, compressed and uncompressed sizes
constexpr int kStoredHeader = 5; // a stored deflate block: type bits, length, its complement
// A block that deflate cannot shrink is written as its 8-byte CFDATA header, the "CK" signature
// and one stored deflate block around the raw bytes. It therefore grows by at most 8 + 2 + 5 = 15
// bytes, and every worst-case size below relies on this bound.
constexpr int kBlockOverhead =
    kDataHeader + 2 + kStoredHeader;    // the most a block grows: "CK" and a stored block
// Each worker's input buffer and each slot's output buffer are sized for this many blocks.
constexpr int kChunkBlocks = 32;        // blocks a compressing thread takes at a time (1 MiB)
// Output::Write asks for writeback each time this many bytes have built up since its last request.
constexpr qint64 kKickBytes = 32 << 20; // written bytes after which the disk is asked to start writing them

constexpr quint16 kFlagPrevious = 0x0001;
constexpr quint16 kFlagNext = 0x0002;
constexpr quint16 kCompressMszip = 0x0001;
constexpr quint16 kAttribArchive = 0x0020;
constexpr quint16 kAttribUtf8Name = 0x0080;
// Header counts and the cabinet index are 16-bit fields, so 65,535 is the most each can hold.
// LayOut starts a new cabinet, or fails, when a limit is reached.
constexpr int kMaxEntries = 0xFFFF; // folders and files per cabinet, cabinets per set

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Rounds up: kCabBlockSize + 1 bytes need 2 blocks, and 0 bytes need none.
qint64 Blocks(qint64 bytes)
{
    return (bytes + kCabBlockSize - 1) / kCabBlockSize;
}

// The most a folder of that many bytes takes in the cabinet, whatever its data compresses to.
qint64 WorstData(qint64 bytes)
{
    // For example, 2 * kCabBlockSize + 1 bytes take 3 blocks, so at most 2 * kCabBlockSize + 1 +
    // 45 bytes in the cabinet.
    return bytes + Blocks(bytes) * kBlockOverhead;
}

// The cabinet checksum: the 32-bit little-endian words XORed, the last bytes packed from the high end.
quint32 CabChecksum(const uchar *p, qsizetype n, quint32 seed)
{
    // XORing eight bytes at a time and folding both halves gives the same value as XORing the
    // 4-byte words, because XOR is associative. The seed lets one checksum carry on from another,
    // as at the CFDATA header.
    quint64 wide = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8)
        wide ^= qFromLittleEndian<quint64>(p + i);
    quint32 sum = seed ^ quint32(wide) ^ quint32(wide >> 32);
    for (; i + 4 <= n; i += 4)
        sum ^= qFromLittleEndian<quint32>(p + i);
    quint32 tail = 0;
    // Up to three trailing bytes are packed with the first one highest: 0x01, 0x02, 0x03 give
    // 0x010203.
    switch (n - i) {
    case 3:
        tail |= quint32(p[i++]) << 16;
        [[fallthrough]];
    case 2:
        tail |= quint32(p[i++]) << 8;
        [[fallthrough]];
    case 1:
        tail |= quint32(p[i]);
        break;
    default:
        break;
    }
    return sum ^ tail;
}

// Bits per byte of the block's byte frequencies. Random bytes, encrypted and already compressed data (photos,
// PDF streams, office zips) come near 8 and gain nothing from deflate, which spends most of its time on them.
constexpr double kStoreAbove = 7.99;

// Shannon entropy over byte values: a block of one repeated byte gives 0, and a block where all
// 256 values occur equally often gives 8. n must be above zero, which every block passed here is.
double Entropy(const uchar *p, int n)
{
    std::array<int, 256> counts{};
    for (int i = 0; i < n; ++i)
        ++counts[p[i]];
    double bits = 0;
    for (const int c : counts)
        if (c > 0)
            bits -= c * std::log2(double(c) / n);
    return bits / n;
}

quint16 DosDate(const QDate &d)
{
    // The year is clamped to the 7-bit range 1980 to 2107. It goes in bits 9 to 15 as an offset
    // from 1980, with the month in bits 5 to 8 and the day in bits 0 to 4.
    const int year = std::clamp(d.year(), 1980, 2107);
    return quint16(((year - 1980) << 9) | (d.month() << 5) | d.day());
}

quint16 DosTime(const QTime &t)
{
    // Seconds are stored halved in 5 bits, so 59 seconds is written as 29, which reads back as 58.
    return quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

// ---- the layout ------------------------------------------------------------------------------------------

struct Source
{
    QString path;
    int fd = -1;
};

struct PlanFile
{
    // member indexes the caller's list, folder indexes plan.folders and source indexes the sources
    // list.
    int member = 0;
    int folder = 0;
    // folder_offset is where this member's bytes start in its folder's uncompressed stream.
    // source_offset is where they start in the source file.
    qint64 folder_offset = 0;
    qint64 length = 0;
    qint64 source_offset = 0;
    int source = 0;
    QByteArray name; // UTF-8
    // Set when any byte of the UTF-8 name is 0x80 or above; it selects kAttribUtf8Name in the file
    // entry.
    bool utf8 = false;
    quint16 date = 0, time = 0;
};

struct PlanFolder
{
    // files holds plan.files indexes in increasing folder_offset, because members are appended in
    // order.
    int cabinet = 0;
    qint64 bytes = 0;
    QList<int> files;
};

struct PlanCabinet
{
    // Indexes into plan.folders and plan.files; LayOut never leaves either list empty.
    QList<int> folders;
    QList<int> files;
    qint64 names = 0;      // bytes of the file names with their ends
    qint64 data_worst = 0; // the most its data blocks take
};

struct Plan
{
    QList<PlanFile> files;
    QList<PlanFolder> folders;
    QList<PlanCabinet> cabinets;
    qint64 total = 0; // uncompressed bytes of all members
};

QByteArray DiskName(int index)
{
    // Index 0 gives "disk 1".
    return "disk " + QByteArray::number(index + 1);
}

// The bytes a header's note of a neighbouring cabinet takes: its file name and disk name with their ends.
qint64 NeighbourBytes(const xCabSetFiles &files, int index)
{
    return files.name(index).toUtf8().size() + 1 + DiskName(index).size() + 1;
}

// This must add up exactly the bytes CabinetHeader produces, because Write reserves this much
// before the data and fails if the built header differs.
qint64 HeaderBytes(const xCabSetFiles &files, int index, bool has_next, qint64 folders, qint64 file_count,
                   qint64 names)
{
    qint64 size = kHeaderSize + folders * kFolderEntry + file_count * kFileEntry + names;
    if (index > 0)
        size += NeighbourBytes(files, index - 1);
    if (has_next)
        size += NeighbourBytes(files, index + 1);
    return size;
}

// Members are placed greedily in the given order: into the last folder, else a new folder of the
// last cabinet, else a new cabinet, and earlier cabinets are never revisited. Every fit is tested
// against header bytes plus worst-case data, so no cabinet can exceed cabinet_size however the
// data compresses. LayOut runs before any file is created.
Plan LayOut(const QList<xCabMember> &members, const xCabSetFiles &files, const xCabLimits &limits,
            QList<Source> &sources)
{
    // The block count of a folder entry is a 16-bit field.
    if (limits.blocks_per_folder < 1 || limits.blocks_per_folder > 65535)
        throw xError(u"A cabinet folder holds 1 to 65,535 blocks, not %1."_s.arg(limits.blocks_per_folder));
    if (members.isEmpty())
        throw xError(u"A cabinet needs at least one member."_s);
    Plan plan;
    QHash<QString, int> source_of;
    const qint64 member_limit = limits.MemberLimit();
    for (int m = 0; m < members.size(); ++m) {
        const xCabMember &member = members[m];
        const QFileInfo info(member.path);
        if (!info.isFile())
            throw xError(
                u"The file \"%1\" to put into the cabinet does not exist."_s.arg(Shown(member.path)));
        const qint64 available = info.size() - member.offset;
        // A negative length means "to the end of the file": a 100-byte file with offset 40 gives
        // 60 bytes.
        const qint64 length = member.length < 0 ? available : member.length;
        if (member.offset < 0 || length > available)
            throw xError(
                u"The file \"%1\" is shorter than the part \"%2\" of it that goes into the cabinet."_s.arg(
                    Shown(member.path), member.name));
        // A member is never split across folders here, so it has to fit within one.
        if (length > member_limit)
            throw xError(u"The member \"%1\" (%2 bytes) is larger than a cabinet folder holds (%3 bytes)."_s
                             .arg(member.name)
                             .arg(length)
                             .arg(member_limit));
        PlanFile file;
        file.member = m;
        file.length = length;
        file.source_offset = member.offset;
        file.name = member.name.toUtf8();
        file.utf8 =
            std::any_of(file.name.cbegin(), file.name.cend(), [](char c) { return uchar(c) >= 0x80; });
        // The limit is 255 bytes of UTF-8, not 255 characters.
        if (file.name.isEmpty() || file.name.size() > 255)
            throw xError(u"\"%1\" cannot be the name of a cabinet member."_s.arg(member.name));
        const QDateTime modified = info.lastModified();
        file.date = DosDate(modified.date());
        file.time = DosTime(modified.time());
        // Repeated paths reuse one Source, so a file cut into parts is opened only once.
        file.source = source_of.value(member.path, -1);
        if (file.source < 0) {
            file.source = int(sources.size());
            source_of.insert(member.path, file.source);
            sources.append({member.path, -1});
        }
        // The name plus its terminating NUL.
        const qint64 name_bytes = file.name.size() + 1;

        // Into the open folder, into a new folder of the open cabinet, or into a new cabinet.
        bool placed = false;
        if (!plan.cabinets.isEmpty()) {
            PlanCabinet &cab = plan.cabinets.back();
            const int index = int(plan.cabinets.size() - 1);
            PlanFolder &folder = plan.folders.back();
            const bool room = cab.files.size() < kMaxEntries;
            if (room && folder.bytes + length <= member_limit) {
                // The folder's worst case is recomputed over its grown total, because the new
                // member can fill the folder's last partial block. For example, adding 10 bytes to
                // a folder 10 bytes short of a full block keeps 1 block, so the worst case grows
                // by only 10.
                const qint64 worst =
                    cab.data_worst - WorstData(folder.bytes) + WorstData(folder.bytes + length);
                // The header is estimated with a following cabinet, since LayOut cannot yet know
                // there is none. The estimate never falls short of the header that is actually
                // written.
                if (HeaderBytes(files, index, true, cab.folders.size(), cab.files.size() + 1,
                                cab.names + name_bytes) +
                        worst <=
                    limits.cabinet_size) {
                    file.folder = int(plan.folders.size() - 1);
                    file.folder_offset = folder.bytes;
                    folder.bytes += length;
                    cab.data_worst = worst;
                    placed = true;
                }
            }
            // A new folder costs a folder entry and starts its own blocks, but it keeps the member
            // in the open cabinet.
            if (!placed && room && cab.folders.size() < kMaxEntries &&
                HeaderBytes(files, index, true, cab.folders.size() + 1, cab.files.size() + 1,
                            cab.names + name_bytes) +
                        cab.data_worst + WorstData(length) <=
                    limits.cabinet_size) {
                plan.folders.append({index, length, {}});
                cab.folders.append(int(plan.folders.size() - 1));
                cab.data_worst += WorstData(length);
                file.folder = int(plan.folders.size() - 1);
                placed = true;
            }
            if (placed) {
                cab.files.append(int(plan.files.size()));
                cab.names += name_bytes;
            }
        }
        if (!placed) {
            const int index = int(plan.cabinets.size());
            if (index >= kMaxEntries)
                throw xError(u"The members need more cabinets than a cabinet set can have."_s);
            // A new cabinet holding only this member, one folder and one file is the last resort;
            // if even that exceeds cabinet_size, no layout can hold the member.
            if (HeaderBytes(files, index, true, 1, 1, name_bytes) + WorstData(length) > limits.cabinet_size)
                throw xError(u"The member \"%1\" (%2 bytes) does not fit into a cabinet of %3 bytes."_s
                                 .arg(member.name)
                                 .arg(length)
                                 .arg(limits.cabinet_size));
            PlanCabinet cab;
            plan.folders.append({index, length, {}});
            cab.folders.append(int(plan.folders.size() - 1));
            cab.files.append(int(plan.files.size()));
            cab.names = name_bytes;
            cab.data_worst = WorstData(length);
            plan.cabinets.append(cab);
            file.folder = int(plan.folders.size() - 1);
        }
        // The member's index goes into its folder's list whichever of the three ways it was
        // placed.
        plan.folders[file.folder].files.append(int(plan.files.size()));
        plan.files.append(file);
        plan.total += length;
    }
    return plan;
}

// ---- compressing -----------------------------------------------------------------------------------------

// A run of up to kChunkBlocks blocks of one folder.
struct Chunk
{
    int folder = 0;
    // start is a multiple of kChunkBlocks * kCabBlockSize, and length is shorter only for a
    // folder's last chunk.
    qint64 start = 0; // in the folder's uncompressed bytes
    qint64 length = 0;
};

struct Slot
{
    // out holds whole CFDATA records back to back, with room for the worst case of a full chunk.
    // used is the number of bytes filled and blocks the number of records.
    std::vector<uchar> out;
    qsizetype used = 0;
    int blocks = 0;
    qint64 done_for = -1; // the chunk whose result it holds
    // Empty when the chunk compressed; otherwise the message that Write throws.
    QString error;
};

class Compressor
{
public:
    // Chunks are listed folder by folder, so chunk order is exactly the order Write emits data. A
    // folder of 1.5 chunk lengths gives a full chunk and a half chunk; an empty folder gives no
    // chunks.
    Compressor(const Plan &plan, const QList<Source> &sources, int threads, int level)
        : plan_(plan), sources_(sources)
    {
        for (int f = 0; f < plan.folders.size(); ++f)
            for (qint64 start = 0; start < plan.folders[f].bytes;
                 start += qint64(kChunkBlocks) * kCabBlockSize)
                chunks_.push_back(
                    {f, start,
                     std::min<qint64>(qint64(kChunkBlocks) * kCabBlockSize, plan.folders[f].bytes - start)});
        // Threads are clamped to between 1 and the chunk count, so no worker is started without a
        // chunk it could take.
        threads = int(std::clamp<qsizetype>(threads, 1, std::max<qsizetype>(1, qsizetype(chunks_.size()))));
        // Chunk i always uses slot i % slots. Three slots per thread let workers run that many
        // chunks ahead of the writer before they have to wait.
        slots_.resize(size_t(threads) * 3);
        for (Slot &s : slots_)
            s.out.resize(size_t(kChunkBlocks) * (kCabBlockSize + kBlockOverhead));
        for (int i = 0; i < threads; ++i)
            workers_.push_back(StartInBackground([this, level](xBackgroundTask &) { Work(level); }));
    }

    ~Compressor()
    {
        {
            // stop_ is set under the mutex so a worker evaluating its wait predicate cannot miss
            // it. The compressor must be destroyed before the plan and sources it refers to, which
            // Write's scope ensures even when it throws.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_ready_.notify_all();
        for (const xBackgroundTask &worker : workers_)
            worker.Wait();
    }

    const std::vector<Chunk> &chunks() const { return chunks_; }

    // Waits for the result of chunk index (taken in order); it stays valid until Release.
    Slot &Take(qint64 index)
    {
        // Only chunk index can ever hold this slot until it is released, so waiting on done_for
        // alone is enough. Chunks must be taken in order, because a chunk is claimed only once its
        // slot is free.
        Slot &slot = slots_[size_t(index) % slots_.size()];
        std::unique_lock lock(mutex_);
        result_ready_.wait(lock, [&] { return slot.done_for == index; });
        return slot;
    }

    void Release(qint64 index)
    {
        {
            std::lock_guard lock(mutex_);
            // Release marks every chunk up to index as written, which frees the slot for chunk
            // index + slots.
            released_ = index + 1;
        }
        work_ready_.notify_all();
    }

private:
    // Each worker has its own libdeflate compressor and input buffer, and claims chunks strictly
    // in increasing order under the mutex. A failed allocation becomes an error on each chunk the
    // worker takes, which Write raises, rather than an exception on this thread.
    void Work(int level)
    {
        struct Freer
        {
            void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
        };
        std::unique_ptr<libdeflate_compressor, Freer> compressor(libdeflate_alloc_compressor(level));
        std::vector<uchar> in(size_t(kChunkBlocks) * kCabBlockSize);
        for (;;) {
            qint64 index = 0;
            {
                std::unique_lock lock(mutex_);
                work_ready_.wait(lock, [&] {
                    // A chunk is claimed only when it exists and its slot has been released. With
                    // 2 threads there are 6 slots, so after released_ reaches 4, chunks up to 9
                    // may be claimed.
                    return stop_ ||
                           (next_ < qint64(chunks_.size()) && next_ < released_ + qint64(slots_.size()));
                });
                if (stop_)
                    return;
                index = next_++;
            }
            Slot &slot = slots_[size_t(index) % slots_.size()];
            QString error;
            if (!compressor)
                error = u"there is not enough memory to compress"_s;
            else
                error = Compress(chunks_[size_t(index)], compressor.get(), in.data(), slot);
            {
                std::lock_guard lock(mutex_);
                slot.error = error;
                // Results are published under the lock and announced with notify_all, since the
                // writer waits on one particular slot's done_for.
                slot.done_for = index;
            }
            result_ready_.notify_all();
        }
    }

    // Reads the chunk's bytes from the members it covers and compresses them block by block.
    QString Compress(const Chunk &chunk, libdeflate_compressor *compressor, uchar *in, Slot &slot)
    {
        const PlanFolder &folder = plan_.folders[chunk.folder];
        const qint64 end = chunk.start + chunk.length;
        // Each member of the folder is intersected with the chunk's range; members wholly outside
        // it give from >= to and read nothing. pread with explicit offsets lets several workers
        // share one descriptor.
        for (const int f : folder.files) {
            const PlanFile &file = plan_.files[f];
            const qint64 from = std::max(chunk.start, file.folder_offset);
            const qint64 to = std::min(end, file.folder_offset + file.length);
            qint64 at = from;
            while (at < to) {
                const ssize_t n = ::pread(sources_[file.source].fd, in + (at - chunk.start), size_t(to - at),
                                          off_t(file.source_offset + (at - file.folder_offset)));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return u"Cannot read \"%1\": %2"_s.arg(Shown(sources_[file.source].path),
                                                           ErrnoText(errno));
                // A read of 0 before the planned length means the file shrank after LayOut
                // measured it.
                if (n == 0)
                    return u"The file \"%1\" became shorter while it was put into the cabinet."_s.arg(
                        Shown(sources_[file.source].path));
                at += n;
            }
        }
        slot.used = 0;
        slot.blocks = 0;
        // Each record is laid out as an 8-byte CFDATA header (checksum, compressed size,
        // uncompressed size), then "CK", then one deflate stream that ends in that block.
        for (qint64 at = 0; at < chunk.length; at += kCabBlockSize) {
            const int n = int(std::min<qint64>(kCabBlockSize, chunk.length - at));
            const uchar *block = in + at;
            uchar *o = slot.out.data() + slot.used;
            uchar *data = o + kDataHeader;
            data[0] = 'C';
            data[1] = 'K';
            // Only a result smaller than the stored block is taken (0 means it did not fit).
            size_t packed =
                Entropy(block, n) >= kStoreAbove
                    ? 0
                    : libdeflate_deflate_compress(compressor, block, size_t(n), data + 2, size_t(n) + 4);
            if (packed == 0) {
                // 0x01 sets BFINAL with BTYPE 00. The stored block is followed by LEN and its
                // ones' complement NLEN, both little-endian.
                data[2] = 0x01; // the last block of the stream, stored
                qToLittleEndian<quint16>(quint16(n), data + 3);
                qToLittleEndian<quint16>(quint16(~n), data + 5);
                std::memcpy(data + 7, block, size_t(n));
                packed = size_t(n) + kStoredHeader;
            }
            // The compressed size counts the "CK" signature too.
            const quint16 size = quint16(packed + 2);
            qToLittleEndian<quint16>(size, o + 4);
            qToLittleEndian<quint16>(quint16(n), o + 6);
            // The checksum covers the data first, then the four size bytes with the data's
            // checksum as the seed, and is stored in the record's first four bytes.
            const quint32 sum = CabChecksum(o + 4, 4, CabChecksum(data, size, 0));
            qToLittleEndian<quint32>(sum, o);
            slot.used += kDataHeader + size;
            ++slot.blocks;
        }
        return {};
    }

    const Plan &plan_;
    const QList<Source> &sources_;
    std::vector<Chunk> chunks_;
    std::vector<Slot> slots_;
    std::vector<xBackgroundTask> workers_;
    std::mutex mutex_;
    std::condition_variable work_ready_, result_ready_;
    qint64 next_ = 0;     // the next chunk to compress
    qint64 released_ = 0; // chunks written and their slots free again
    bool stop_ = false;
};

// ---- writing ---------------------------------------------------------------------------------------------

void PutText(QByteArray &b, const QByteArray &text)
{
    b.append(text);
    b.append('\0');
}

// data_offset is the byte position of the folder's first CFDATA record in its cabinet, and blocks
// is the number of records written for it.
struct FolderWritten
{
    qint64 data_offset = 0;
    int blocks = 0;
};

// The header is built after the data, because folder entries need each folder's data offset and
// block count, and the header needs the total cabinet size. Output::Finish then writes it at
// offset 0.
QByteArray CabinetHeader(const Plan &plan, const xCabSetFiles &files, int index, quint16 set_id, qint64 size,
                         const QList<FolderWritten> &written)
{
    const PlanCabinet &cab = plan.cabinets[index];
    const bool has_next = index + 1 < plan.cabinets.size();
    QByteArray h;
    h.append("MSCF", 4);
    AppendU32(h, 0);
    AppendU32(h, quint32(size));
    AppendU32(h, 0);
    AppendU32(h, 0); // where the files start, set below
    AppendU32(h, 0);
    h.append(char(3)); // version 1.3
    h.append(char(1));
    AppendU16(h, quint16(cab.folders.size()));
    AppendU16(h, quint16(cab.files.size()));
    // Only the last cabinet lacks kFlagNext and only the first lacks kFlagPrevious; a single
    // cabinet has neither flag.
    AppendU16(h, quint16((index > 0 ? kFlagPrevious : 0) | (has_next ? kFlagNext : 0)));
    // Every cabinet of one set carries the same set_id and its own index, which readers compare to
    // chain the set.
    AppendU16(h, set_id);
    AppendU16(h, quint16(index));
    if (index > 0) {
        PutText(h, files.name(index - 1).toUtf8());
        PutText(h, DiskName(index - 1));
    }
    if (has_next) {
        PutText(h, files.name(index + 1).toUtf8());
        PutText(h, DiskName(index + 1));
    }
    for (const int f : cab.folders) {
        AppendU32(h, quint32(written[f].data_offset));
        AppendU16(h, quint16(written[f].blocks));
        AppendU16(h, kCompressMszip);
    }
    // Offset 16 holds where the file entries begin, known only once the folder entries have been
    // appended.
    qToLittleEndian<quint32>(quint32(h.size()), h.data() + 16);
    for (const int fi : cab.files) {
        const PlanFile &file = plan.files[fi];
        AppendU32(h, quint32(file.length));
        AppendU32(h, quint32(file.folder_offset));
        // The folder number is its position within this cabinet, not in plan.folders. LayOut only
        // places a file in a folder of the cabinet that lists it.
        AppendU16(h, quint16(cab.folders.indexOf(file.folder)));
        AppendU16(h, file.date);
        AppendU16(h, file.time);
        AppendU16(h, quint16(kAttribArchive | (file.utf8 ? kAttribUtf8Name : 0)));
        PutText(h, file.name);
    }
    return h;
}

// What was opened and created so far; without Commit everything goes again.
struct Files
{
    QList<Source> sources;
    QList<QString> created;
    int out_fd = -1;
    bool committed = false;

    ~Files()
    {
        for (const Source &s : sources)
            if (s.fd >= 0)
                ::close(s.fd);
        if (out_fd >= 0)
            ::close(out_fd);
        if (!committed)
            for (const QString &path : created)
                QFile::remove(path);
    }
};

class Output
{
public:
    Output(Files &files, const QString &path) : files_(files), path_(path)
    {
        // O_EXCL makes an existing file an error instead of overwriting it. The path is recorded
        // only after creation, so ~Files removes only files this run created.
        files.out_fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (files.out_fd < 0)
            throw xError(u"Cannot create the file \"%1\": %2"_s.arg(Shown(path), ErrnoText(errno)));
        files.created.append(path);
    }

    qint64 pos() const { return pos_; }

    // Seeks past the reserved header room so the data follows it; Finish fills the gap.
    void Skip(qint64 bytes)
    {
        if (::lseek(files_.out_fd, off_t(bytes), SEEK_SET) < 0)
            Fail(errno);
        pos_ = bytes;
    }

    void Write(const uchar *data, qsizetype size)
    {
        qsizetype done = 0;
        while (done < size) {
            const ssize_t n = ::write(files_.out_fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail(errno);
            done += n;
        }
        pos_ += size;
        // The disk starts on what was written while the rest is compressed, so the flush at the end is short.
        if (pos_ - kicked_ >= kKickBytes) {
            ::sync_file_range(files_.out_fd, off_t(kicked_), off_t(pos_ - kicked_), SYNC_FILE_RANGE_WRITE);
            kicked_ = pos_;
        }
    }

    void Finish(const QByteArray &header)
    {
        qsizetype done = 0;
        while (done < header.size()) {
            // pwrite puts the header at offset 0 without moving the file position. fsync then
            // makes the cabinet durable before it counts as done.
            const ssize_t n =
                ::pwrite(files_.out_fd, header.constData() + done, size_t(header.size() - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail(errno);
            done += n;
        }
        if (::fsync(files_.out_fd) != 0)
            Fail(errno);
        const int fd = files_.out_fd;
        // out_fd is cleared before close so ~Files never closes it a second time, even when close
        // fails.
        files_.out_fd = -1;
        if (::close(fd) != 0)
            Fail(errno);
    }

private:
    [[noreturn]] void Fail(int error)
    {
        throw xError(u"Cannot write the cabinet \"%1\": %2"_s.arg(Shown(path_), ErrnoText(error)));
    }

    Files &files_;
    QString path_;
    qint64 pos_ = 0;
    qint64 kicked_ = 0;
};

// All source files are opened before anything is compressed. Cabinets, their folders and the
// folders' chunks are then walked in plan order, which matches the compressor's chunk order.
// Returns the number of cabinets written.
int Write(const Plan &plan, Files &open, const xCabSetFiles &files, xJobControl *job,
          const xCabWriteOptions &options)
{
    for (Source &s : open.sources) {
        s.fd = ::open(QFile::encodeName(s.path).constData(), O_RDONLY | O_CLOEXEC);
        if (s.fd < 0)
            throw xError(u"Cannot read \"%1\": %2"_s.arg(Shown(s.path), ErrnoText(errno)));
    }
    const int threads =
        options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    // A random 16-bit id, shared by all cabinets of this set.
    const quint16 set_id = quint16(QRandomGenerator::global()->generate());
    QList<FolderWritten> written(plan.folders.size());
    qint64 done = 0;
    if (job)
        job->Progress(0, plan.total);

    // The level is clamped to libdeflate's range of 1 to 12.
    Compressor compressor(plan, open.sources, threads, std::clamp(options.level, 1, 12));
    const std::vector<Chunk> &chunks = compressor.chunks();
    qint64 next_chunk = 0;
    for (int c = 0; c < plan.cabinets.size(); ++c) {
        const PlanCabinet &cab = plan.cabinets[c];
        const bool has_next = c + 1 < plan.cabinets.size();
        Output out(open, files.path(c));
        // The last cabinet reserves room without a next-cabinet note, less than LayOut's estimate.
        // The check at the end still compares against exactly this reservation.
        out.Skip(HeaderBytes(files, c, has_next, cab.folders.size(), cab.files.size(), cab.names));
        for (const int f : cab.folders) {
            written[f].data_offset = out.pos();
            // A folder of an empty member has no chunks and ends up with zero blocks.
            for (; next_chunk < qint64(chunks.size()) && chunks[size_t(next_chunk)].folder == f;
                 ++next_chunk) {
                CheckJob(job);
                // Chunks are taken, written and released strictly in order. Release comes after
                // Write because the slot's buffer is reused as soon as it is released.
                Slot &slot = compressor.Take(next_chunk);
                if (!slot.error.isEmpty())
                    throw xError(slot.error);
                out.Write(slot.out.data(), slot.used);
                written[f].blocks += slot.blocks;
                done += chunks[size_t(next_chunk)].length;
                compressor.Release(next_chunk);
                if (job)
                    job->Progress(done, plan.total);
            }
        }
        CheckJob(job);
        const QByteArray header = CabinetHeader(plan, files, c, set_id, out.pos(), written);
        // The first folder's data starts right after the reserved room, so its offset is the size
        // the header had to come to.
        if (header.size() != written[cab.folders.first()].data_offset)
            throw xError(
                u"The cabinet's header came out at %1 bytes instead of the %2 set aside."_s.arg(header.size())
                    .arg(written[cab.folders.first()].data_offset));
        out.Finish(header);
    }
    return int(plan.cabinets.size());
}

} // namespace

// The part size is half of a cabinet's data room, after 4096 bytes for headers, in whole blocks,
// clamped to between 1 and blocks_per_folder blocks. For example, cabinet_size = 4096 + 2 * 10 *
// (kCabBlockSize + 15) gives 10 blocks.
qint64 xCabLimits::PartSize() const
{
    // Room for the headers of a cabinet with a few members and its neighbours' names.
    constexpr qint64 kHeaderRoom = 4096;
    const qint64 blocks = (cabinet_size - kHeaderRoom) / 2 / (kCabBlockSize + kBlockOverhead);
    return std::clamp<qint64>(blocks, 1, blocks_per_folder) * kCabBlockSize;
}

int WriteCabinetSet(const QList<xCabMember> &members, const xCabSetFiles &files, xJobControl *job,
                    const xCabWriteOptions &options)
{
    // The layout is finished before any file is created, so layout errors leave nothing behind.
    // Setting committed only after every cabinet has been finished keeps a failed set from being
    // left half written.
    Files open;
    const Plan plan = LayOut(members, files, options.limits, open.sources);
    const int count = Write(plan, open, files, job, options);
    open.committed = true;
    return count;
}

void WriteCabinet(const QString &path, const QList<xCabMember> &members, xJobControl *job,
                  const xCabWriteOptions &options)
{
    const QString name = QFileInfo(path).fileName();
    // Every index maps to the same name and path. With a single cabinet the neighbour names are
    // never written.
    const xCabSetFiles files{[name](int) { return name; }, [path](int) { return path; }};
    Files open;
    const Plan plan = LayOut(members, files, options.limits, open.sources);
    // This check comes before anything is written, so no file is created for a set that needs more
    // than one cabinet.
    if (plan.cabinets.size() > 1)
        throw xError(u"The members need %1 cabinets; \"%2\" can only be one."_s.arg(plan.cabinets.size())
                         .arg(Shown(path)));
    Write(plan, open, files, job, options);
    open.committed = true;
}
