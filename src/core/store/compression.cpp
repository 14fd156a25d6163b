// bzip2 compression of stored document contents, over byte arrays and over I/O devices.
// One loop per direction, shared by both forms through small input and output adaptors.
#include "core/store/compression.h"

#include "core/shell/errors.h"

#include <QIODevice>
#include <bzlib.h>

#include <memory>
#include <new>

using namespace Qt::StringLiterals;

QString Bzip2ErrorName(int code)
{
    switch (code) {
    case BZ_OK:
        return u"BZ_OK"_s;
    case BZ_RUN_OK:
        return u"BZ_RUN_OK"_s;
    case BZ_FLUSH_OK:
        return u"BZ_FLUSH_OK"_s;
    case BZ_FINISH_OK:
        return u"BZ_FINISH_OK"_s;
    case BZ_STREAM_END:
        return u"BZ_STREAM_END"_s;
    case BZ_SEQUENCE_ERROR:
        return u"BZ_SEQUENCE_ERROR"_s;
    case BZ_PARAM_ERROR:
        return u"BZ_PARAM_ERROR"_s;
    case BZ_MEM_ERROR:
        return u"BZ_MEM_ERROR"_s;
    case BZ_DATA_ERROR:
        return u"BZ_DATA_ERROR"_s;
    case BZ_DATA_ERROR_MAGIC:
        return u"BZ_DATA_ERROR_MAGIC"_s;
    case BZ_IO_ERROR:
        return u"BZ_IO_ERROR"_s;
    case BZ_UNEXPECTED_EOF:
        return u"BZ_UNEXPECTED_EOF"_s;
    case BZ_OUTBUFF_FULL:
        return u"BZ_OUTBUFF_FULL"_s;
    case BZ_CONFIG_ERROR:
        return u"BZ_CONFIG_ERROR"_s;
    default:
        return u"BZ_UNKNOWN_ERROR"_s;
    }
}

QString Bzip2ErrorMeaning(const QString &name)
{
    if (name == "BZ_DATA_ERROR_MAGIC"_L1)
        return u"it is not bzip2 data: the row's compressed flag is wrong, or the row is damaged"_s;
    if (name == "BZ_DATA_ERROR"_L1)
        return u"the compressed data is damaged"_s;
    if (name == "BZ_UNEXPECTED_EOF"_L1)
        return u"the compressed data ends too early: the row was cut"_s;
    if (name == "BZ_MEM_ERROR"_L1)
        return u"there is not enough memory to decompress it"_s;
    return {};
}

namespace {

constexpr int kBlockSize100k = 1;
constexpr int kVerbosity = 0;
constexpr int kWorkFactor = 0;

[[noreturn]] void ThrowBzip2(int code)
{
    throw xError(Bzip2ErrorName(code));
}

[[noreturn]] void ThrowIoError()
{
    throw xError(u"bzip2: I/O error"_s);
}

// Hands out the source in pieces of at most kCompressionBufferSize bytes, straight from the array.
class ArrayInput
{
public:
    explicit ArrayInput(const QByteArray &source) : data_(source.constData()), left_(source.size()) {}
    // Returns the length of the next piece (0 at the end) and points *piece at it.
    unsigned Next(char **piece)
    {
        const auto n = static_cast<unsigned>(qMin<qsizetype>(left_, kCompressionBufferSize));
        // bzlib takes a non-const pointer but never writes through next_in.
        *piece = const_cast<char *>(data_);
        data_ += n;
        left_ -= n;
        return n;
    }

private:
    const char *data_;
    qsizetype left_;
};

// Reads the source device piece by piece into its own 32 KiB buffer.
class DeviceInput
{
public:
    explicit DeviceInput(QIODevice &source) : source_(source) {}
    unsigned Next(char **piece)
    {
        const qint64 n = source_.read(buffer_, kCompressionBufferSize);
        if (n < 0)
            ThrowIoError();
        *piece = buffer_;
        return static_cast<unsigned>(n);
    }

private:
    QIODevice &source_;
    char buffer_[kCompressionBufferSize];
};

// Lets the codec write straight into the tail of the result array, so no piece is copied twice.
class ArrayOutput
{
public:
    explicit ArrayOutput(QByteArray &out) : out_(out) {}
    char *Reserve()
    {
        used_ = out_.size();
        out_.resize(used_ + kCompressionBufferSize);
        return out_.data() + used_;
    }
    void Commit(unsigned n) { out_.resize(used_ + n); }
    qint64 Written() const { return out_.size(); }

private:
    QByteArray &out_;
    qsizetype used_ = 0;
};

// Fills its own 32 KiB buffer and writes every filled part to the destination device.
class DeviceOutput
{
public:
    explicit DeviceOutput(QIODevice &destination) : destination_(destination) {}
    char *Reserve() { return buffer_; }
    void Commit(unsigned n)
    {
        if (n == 0)
            return;
        if (destination_.write(buffer_, n) != qint64(n))
            ThrowIoError();
        written_ += n;
    }
    qint64 Written() const { return written_; }

private:
    QIODevice &destination_;
    char buffer_[kCompressionBufferSize];
    qint64 written_ = 0;
};

// Ends the bzip2 stream however the loop is left.
struct CompressGuard
{
    bz_stream *s;
    ~CompressGuard() { BZ2_bzCompressEnd(s); }
};
struct DecompressGuard
{
    bz_stream *s;
    ~DecompressGuard() { BZ2_bzDecompressEnd(s); }
};

// first/first_len: the first piece of the source, already taken (never empty).
template <typename Input, typename Output>
void RunCompress(Input &input, char *first, unsigned first_len, Output &output)
{
    bz_stream s{};
    int ret = BZ2_bzCompressInit(&s, kBlockSize100k, kVerbosity, kWorkFactor);
    if (ret != BZ_OK)
        ThrowBzip2(ret);
    CompressGuard guard{&s};

    char *piece = first;
    unsigned len = first_len;
    while (len > 0) {
        s.next_in = piece;
        s.avail_in = len;
        while (s.avail_in > 0) {
            s.next_out = output.Reserve();
            s.avail_out = kCompressionBufferSize;
            ret = BZ2_bzCompress(&s, BZ_RUN);
            output.Commit(kCompressionBufferSize - s.avail_out);
            if (ret < 0)
                ThrowBzip2(ret);
        }
        len = input.Next(&piece);
    }
    do {
        s.next_out = output.Reserve();
        s.avail_out = kCompressionBufferSize;
        ret = BZ2_bzCompress(&s, BZ_FINISH);
        output.Commit(kCompressionBufferSize - s.avail_out);
        if (ret < 0)
            ThrowBzip2(ret);
    } while (ret != BZ_STREAM_END);
}

template <typename Input, typename Output>
void RunDecompress(Input &input, char *first, unsigned first_len, Output &output)
{
    bz_stream s{};
    int ret = BZ2_bzDecompressInit(&s, kVerbosity, 0);
    if (ret != BZ_OK)
        ThrowBzip2(ret);
    DecompressGuard guard{&s};

    s.next_in = first;
    s.avail_in = first_len;
    bool source_done = false;
    for (;;) {
        if (s.avail_in == 0 && !source_done) {
            char *piece = nullptr;
            const unsigned len = input.Next(&piece);
            if (len == 0) {
                source_done = true;
            } else {
                s.next_in = piece;
                s.avail_in = len;
            }
        }
        s.next_out = output.Reserve();
        s.avail_out = kCompressionBufferSize;
        ret = BZ2_bzDecompress(&s);
        output.Commit(kCompressionBufferSize - s.avail_out);
        if (ret == BZ_STREAM_END)
            return;
        if (ret < 0)
            ThrowBzip2(ret);
        // With the source used up, a decompressor that leaves room in its output wants more input.
        if (source_done && s.avail_in == 0 && s.avail_out > 0)
            ThrowBzip2(BZ_UNEXPECTED_EOF);
    }
}

template <typename Input, typename Output> qint64 Run(bool compress, Input &input, Output &output)
{
    try {
        char *first = nullptr;
        const unsigned first_len = input.Next(&first);
        if (first_len == 0)
            return 0; // an empty stored form has no stream at all
        if (compress)
            RunCompress(input, first, first_len, output);
        else
            RunDecompress(input, first, first_len, output);
        return output.Written();
    } catch (const std::bad_alloc &) {
        ThrowBzip2(BZ_MEM_ERROR);
    }
}

} // namespace

QByteArray CompressContent(const QByteArray &source)
{
    QByteArray out;
    ArrayInput input(source);
    ArrayOutput output(out);
    Run(true, input, output);
    return out;
}

QByteArray DecompressContent(const QByteArray &source)
{
    QByteArray out;
    ArrayInput input(source);
    ArrayOutput output(out);
    Run(false, input, output);
    return out;
}

qint64 CompressContent(QIODevice &source, QIODevice &destination)
{
    auto input = std::make_unique<DeviceInput>(source);
    auto output = std::make_unique<DeviceOutput>(destination);
    return Run(true, *input, *output);
}

qint64 DecompressContent(QIODevice &source, QIODevice &destination)
{
    auto input = std::make_unique<DeviceInput>(source);
    auto output = std::make_unique<DeviceOutput>(destination);
    return Run(false, *input, *output);
}
