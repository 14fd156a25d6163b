// Embedded objects as OLE compound files (libgsf): building them around a native file, identifying the
// class of one read back, extracting the native file, and the 12-byte header of the stored form.
#include "core/store/ole_object.h"

#include "core/shell/errors.h"
#include "core/shell/le_bytes.h"
#include "core/shell/safe_file.h"
#include "core/store/doc_templates.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <functional>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Names of the streams inside the compound file. The three that start with \1 are written by
// BuildCompound and looked up again when an object is read back.
constexpr char kCompObj[] = "\001CompObj";
constexpr char kOle[] = "\001Ole";
constexpr char kOle10Native[] = "\001Ole10Native";
constexpr char kPackage[] = "Package";
// Written before the Unicode copies in \1CompObj. DecodeCompObj reads those copies only when this
// exact value follows the ANSI part.
constexpr quint32 kCompObjUnicodeMarker = 0x71B239F4;
constexpr quint32 kBdocSignature = 0x434F4442; // "BDOC"
// 1 MiB. Native bytes are read and copied in pieces of at most this size, never in one call.
constexpr qint64 kChunk = 1 << 20;
// Compared by IsCompound against the first 8 bytes before libgsf is asked to open anything.
const char kCompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Deleter for GPtr: it drops one GObject reference. It accepts null, so an empty GPtr is harmless
// to destroy.
struct GUnref
{
    void operator()(void *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GUnref>;

// gsf_init runs once per process even when several threads reach it at the same time. OpenCompound
// and BuildCompound call this before any other libgsf use.
void EnsureGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Only the first three fields are byte-swapped. For example, data1 0x11223344 is stored as 44 33
// 22 11, while data4's eight bytes are copied unchanged. UuidFromClsid reverses this.
QByteArray ClsidBytes(const QUuid &id)
{
    // A CLSID is stored with its first three fields little-endian.
    QByteArray b(16, '\0');
    qToLittleEndian<quint32>(id.data1, b.data());
    qToLittleEndian<quint16>(id.data2, b.data() + 4);
    qToLittleEndian<quint16>(id.data3, b.data() + 6);
    memcpy(b.data() + 8, id.data4, 8);
    return b;
}

QUuid UuidFromClsid(const guint8 *b)
{
    return QUuid(qFromLittleEndian<quint32>(b), qFromLittleEndian<quint16>(b + 4),
                 qFromLittleEndian<quint16>(b + 6), b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

// ANSI strings in OLE streams use the system code page; Latin-1 is the portable subset (others become
// "?"), and the Unicode copies that follow them carry the exact text.
QByteArray AnsiZ(const QString &s)
{
    // The terminator is part of the string, so the length prefix counts it: "Abc" is written as
    // the length 4 and then 'A', 'b', 'c', 0.
    return s.toLatin1() + '\0';
}

void AppendLengthPrefixedAnsi(QByteArray &out, const QString &s)
{
    const QByteArray z = AnsiZ(s);
    AppendU32(out, quint32(z.size()));
    out += z;
}

// Counts UTF-16 units, plus one when terminated: "Abc" terminated is written as the count 4, six
// bytes of text and two zero bytes. The Packager trailer uses the form without a terminator.
void AppendLengthPrefixedUnicode(QByteArray &out, const QString &s, bool terminated)
{
    const qsizetype chars = s.size() + (terminated ? 1 : 0);
    AppendU32(out, quint32(chars));
    for (QChar c : s)
        AppendU16(out, c.unicode());
    if (terminated)
        AppendU16(out, 0);
}

// Bounds-checked reader over a small stream held in memory.
class ByteReader
{
public:
    // Once a read fails, ok_ stays false and every later Bytes or Unicode call returns empty. A
    // caller can therefore chain reads and check ok() once at the end.
    explicit ByteReader(const QByteArray &data) : data_(data) {}
    bool ok() const { return ok_; }
    qsizetype remaining() const { return data_.size() - pos_; }
    quint32 U32()
    {
        if (remaining() < 4) {
            ok_ = false;
            return 0;
        }
        const quint32 v = qFromLittleEndian<quint32>(data_.constData() + pos_);
        pos_ += 4;
        return v;
    }
    QByteArray Bytes(quint32 n)
    {
        if (!ok_ || qsizetype(n) > remaining()) {
            ok_ = false;
            return {};
        }
        const QByteArray b = data_.mid(pos_, n);
        pos_ += n;
        return b;
    }
    QString Ansi(quint32 n)
    {
        QByteArray b = Bytes(n);
        while (b.endsWith('\0'))
            b.chop(1);
        return QString::fromLatin1(b);
    }
    QString Unicode(quint32 chars)
    {
        // Checked against remaining()/2 before multiplying, so chars * 2 cannot overflow quint32
        // even for a count near 2^32.
        if (chars > quint32(remaining() / 2)) {
            ok_ = false;
            return {};
        }
        const QByteArray b = Bytes(chars * 2);
        QString s(qsizetype(chars), Qt::Uninitialized);
        for (quint32 i = 0; i < chars; ++i)
            s[i] = QChar(qFromLittleEndian<quint16>(b.constData() + 2 * i));
        while (s.endsWith(QChar(0)))
            s.chop(1);
        return s;
    }

private:
    // A reference, not a copy: the array passed in must outlive the reader.
    const QByteArray &data_;
    qsizetype pos_ = 0;
    bool ok_ = true;
};

struct CompObjInfo
{
    QString userType;
    QString progId;
};

// \1CompObj: header (byte order, version, CLSID slot), user type, clipboard format and ProgID as ANSI
// strings, then the same three as Unicode after a marker.
QByteArray EncodeCompObj(const xDocClass &cls)
{
    QByteArray out;
    AppendU32(out, 0xFFFE0001);
    AppendU32(out, 0x00000A03);
    AppendU32(out, 0xFFFFFFFF);
    out += ClsidBytes(cls.clsid);
    AppendLengthPrefixedAnsi(out, cls.userTypeName);
    AppendU32(out, 0); // no clipboard format
    AppendLengthPrefixedAnsi(out, cls.progId);
    AppendU32(out, kCompObjUnicodeMarker);
    AppendLengthPrefixedUnicode(out, cls.userTypeName, true);
    AppendU32(out, 0);
    AppendLengthPrefixedUnicode(out, cls.progId, true);
    return out;
}

// Reads what it can; a damaged stream gives empty fields, never an error (the object is still carried).
CompObjInfo DecodeCompObj(const QByteArray &data)
{
    CompObjInfo info;
    ByteReader r(data);
    // Skips the fixed header that EncodeCompObj writes: three 32-bit fields (12 bytes) plus the
    // 16-byte CLSID.
    r.Bytes(28);
    const QString ansiUser = r.Ansi(r.U32());
    const quint32 clip = r.U32();
    // Either of these two values is followed by one 32-bit value. Any other non-zero value is the
    // length of a name, which is skipped.
    if (clip == 0xFFFFFFFF || clip == 0xFFFFFFFE)
        r.U32();
    else if (clip != 0)
        r.Bytes(clip);
    const QString ansiProgId = r.Ansi(r.U32());
    // The ANSI names are kept only if every field up to the ProgID was read. Otherwise both fields
    // stay empty.
    if (!r.ok())
        return info;
    info.userType = ansiUser;
    info.progId = ansiProgId;
    if (r.U32() != kCompObjUnicodeMarker || !r.ok())
        return info;
    const QString user = r.Unicode(r.U32());
    const quint32 uclip = r.U32();
    if (uclip == 0xFFFFFFFF || uclip == 0xFFFFFFFE)
        r.U32();
    else if (uclip != 0)
        r.Unicode(uclip);
    const QString progId = r.Unicode(r.U32());
    // The Unicode names replace the ANSI ones only when the whole Unicode part was read, and only
    // if they are not empty. A truncated tail keeps the Latin-1 text.
    if (r.ok()) {
        if (!user.isEmpty())
            info.userType = user;
        if (!progId.isEmpty())
            info.progId = progId;
    }
    return info;
}

// \1Ole of an embedded (not linked) object: version, no flags, no moniker.
QByteArray EncodeOleStream()
{
    // Five 32-bit fields, 20 bytes in all.
    QByteArray out;
    AppendU32(out, 0x02000001);
    for (int i = 0; i < 4; ++i)
        AppendU32(out, 0);
    return out;
}

// The Packager's fields around the native bytes.
struct PackagerFrame
{
    QByteArray head;    // total size, flags, label, source path, type, temp path, native size
    QByteArray trailer; // Unicode temp path, label and source path
};

// Layout of head: a 16-bit 2, label, source path, a 16-bit 0, type 3, the counted temp path and
// the native size. The total is head + native + trailer, not counting the total field itself. For
// "a.txt" (6 bytes with its terminator), head is 32 bytes, trailer is 3 × (4 + 10) = 42, and
// native is 100, so the total is 174. BuildCompound's size limit keeps nativeSize within 32 bits.
PackagerFrame EncodePackager(const QString &fileName, qint64 nativeSize)
{
    PackagerFrame f;
    // Only the file name goes into the paths: the local folder layout is no business of the document.
    const QString &label = fileName;
    AppendU16(f.head, 2);
    f.head += AnsiZ(label);
    f.head += AnsiZ(label); // source path
    AppendU16(f.head, 0);
    AppendU16(f.head, 3); // an embedded file
    const QByteArray temp = AnsiZ(label);
    AppendU32(f.head, quint32(temp.size()));
    f.head += temp;
    AppendU32(f.head, quint32(nativeSize));
    AppendLengthPrefixedUnicode(f.trailer, label, false);
    AppendLengthPrefixedUnicode(f.trailer, label, false);
    AppendLengthPrefixedUnicode(f.trailer, label, false);
    QByteArray total;
    AppendU32(total, quint32(f.head.size() + nativeSize + f.trailer.size()));
    f.head.prepend(total);
    return f;
}

bool IsCompound(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray::fromRawData(kCompoundSignature, 8));
}

// An open compound file over bytes that the caller keeps alive.
GPtr<GsfInfile> OpenCompound(const QByteArray &bytes)
{
    EnsureGsf();
    if (!IsCompound(bytes))
        return nullptr;
    GPtr<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8 *>(bytes.constData()), bytes.size(), FALSE));
    GError *error = nullptr;
    GPtr<GsfInfile> infile(gsf_infile_msole_new(input.get(), &error));
    // The error text is dropped. A null infile is the only failure the caller sees.
    if (error)
        g_error_free(error);
    return infile;
}

GPtr<GsfInput> Child(GsfInfile *infile, const char *name)
{
    return GPtr<GsfInput>(gsf_infile_child_by_name(infile, name));
}

bool ReadExact(GsfInput *in, qint64 n, void *into)
{
    while (n > 0) {
        const qint64 piece = qMin(n, kChunk);
        if (!gsf_input_read(in, size_t(piece), static_cast<guint8 *>(into)))
            return false;
        into = static_cast<guint8 *>(into) + piece;
        n -= piece;
    }
    return true;
}

QByteArray ReadAll(GsfInput *in)
{
    const qint64 size = gsf_input_size(in);
    // Sized from the stream's own length. Callers bound it where it matters: LoadCompoundFile
    // reads \1CompObj only when it is under 64 KiB.
    QByteArray out(size, Qt::Uninitialized);
    if (!ReadExact(in, size, out.data()))
        throw xError(u"The object's compound file cannot be read: a stream is damaged"_s);
    return out;
}

bool ReadU16(GsfInput *in, quint16 &v)
{
    guint8 b[2];
    if (!gsf_input_read(in, 2, b))
        return false;
    v = qFromLittleEndian<quint16>(b);
    return true;
}

bool ReadU32(GsfInput *in, quint32 &v)
{
    guint8 b[4];
    if (!gsf_input_read(in, 4, b))
        return false;
    v = qFromLittleEndian<quint32>(b);
    return true;
}

bool ReadAnsiZ(GsfInput *in, QString &s)
{
    QByteArray b;
    guint8 c;
    // A name longer than 32768 bytes without a terminator counts as damage, so a corrupt stream is
    // never read byte by byte to its end.
    while (b.size() < 32768) {
        if (!gsf_input_read(in, 1, &c))
            return false;
        if (c == 0) {
            s = QString::fromLatin1(b);
            return true;
        }
        b.append(char(c));
    }
    return false;
}

bool ReadUnicodeCounted(GsfInput *in, QString &s)
{
    quint32 chars = 0;
    // The count is checked against the bytes still in the stream before the buffer is allocated,
    // so a wrong count cannot request gigabytes.
    if (!ReadU32(in, chars) || qint64(chars) * 2 > gsf_input_remaining(in))
        return false;
    QByteArray b(qsizetype(chars) * 2, Qt::Uninitialized);
    if (!ReadExact(in, b.size(), b.data()))
        return false;
    s = QString(qsizetype(chars), Qt::Uninitialized);
    for (quint32 i = 0; i < chars; ++i)
        s[i] = QChar(qFromLittleEndian<quint16>(b.constData() + 2 * i));
    while (s.endsWith(QChar(0)))
        s.chop(1);
    return true;
}

// Where the native bytes lie inside a \1Ole10Native stream, and the file name it gives.
struct NativeSpan
{
    qint64 offset = 0;
    qint64 size = 0;
    QString label;
};

// Reads back what EncodePackager writes. The total and flags are read but not checked; only type 3
// is accepted. The temp path is skipped and the data size must fit in the rest of the stream. The
// stream is left positioned anywhere; OpenNativeStream seeks to span.offset afterwards.
bool ParsePackager(GsfInput *in, NativeSpan &span)
{
    quint32 total = 0, tempLen = 0, dataSize = 0;
    quint16 flags = 0, reserved = 0, type = 0;
    QString label, source;
    if (gsf_input_seek(in, 0, G_SEEK_SET) || !ReadU32(in, total) || !ReadU16(in, flags) ||
        !ReadAnsiZ(in, label) || !ReadAnsiZ(in, source) || !ReadU16(in, reserved) || !ReadU16(in, type) ||
        type != 3 || !ReadU32(in, tempLen) || qint64(tempLen) > gsf_input_remaining(in) ||
        gsf_input_seek(in, tempLen, G_SEEK_CUR) || !ReadU32(in, dataSize) ||
        qint64(dataSize) > gsf_input_remaining(in))
        return false;
    span.offset = gsf_input_tell(in);
    span.size = dataSize;
    span.label = label;
    // The optional Unicode trailer holds the exact names: temp path, label, source path.
    QString uTemp, uLabel;
    // A non-zero result from gsf_input_seek is taken as failure, here as in the checks above. At
    // least 8 bytes must remain for the two counts. The first Unicode string is the temp path and
    // the second the label, which replaces the ANSI label only when it is not empty.
    if (!gsf_input_seek(in, span.offset + dataSize, G_SEEK_SET) && gsf_input_remaining(in) >= 8 &&
        ReadUnicodeCounted(in, uTemp) && ReadUnicodeCounted(in, uLabel) && !uLabel.isEmpty())
        span.label = uLabel;
    return true;
}

// Objects of old single-stream servers hold only a size and the bytes.
bool ParsePlainNative(GsfInput *in, NativeSpan &span)
{
    quint32 size = 0;
    // Used only when ParsePackager fails: the native bytes then start right after the 4-byte size.
    if (gsf_input_seek(in, 0, G_SEEK_SET) || !ReadU32(in, size) || qint64(size) > gsf_input_remaining(in))
        return false;
    span.offset = 4;
    span.size = size;
    return true;
}

// The stream holding the native bytes of a stream layout, positioned at them.
struct OpenNative
{
    // The infile is held alongside the stream so the compound file stays open while the stream is
    // read. The compound bytes themselves belong to the caller.
    GPtr<GsfInfile> infile;
    GPtr<GsfInput> stream;
    NativeSpan span;
};

OpenNative OpenNativeStream(const QByteArray &compound, xNativeLayout layout)
{
    OpenNative n;
    n.infile = OpenCompound(compound);
    if (n.infile)
        n.stream = Child(n.infile.get(), layout == xNativeLayout::PackageStream ? kPackage : kOle10Native);
    if (!n.stream)
        throw xError(u"The object's compound file cannot be read"_s);
    // A Package stream is the native file entire, so the offset stays 0 and the size is the
    // stream's size.
    if (layout == xNativeLayout::PackageStream) {
        n.span.size = gsf_input_size(n.stream.get());
    } else if (!ParsePackager(n.stream.get(), n.span) && !ParsePlainNative(n.stream.get(), n.span)) {
        throw xError(u"The packaged file inside the object is damaged"_s);
    }
    if (gsf_input_seek(n.stream.get(), n.span.offset, G_SEEK_SET))
        throw xError(u"The object's compound file cannot be read"_s);
    return n;
}

[[noreturn]] void WriteFailure()
{
    throw xError(u"The object's compound file cannot be written"_s);
}

// Empty arrays are skipped rather than written. Any failed write throws.
void WriteBytes(GsfOutput *out, const QByteArray &bytes)
{
    if (!bytes.isEmpty() &&
        !gsf_output_write(out, bytes.size(), reinterpret_cast<const guint8 *>(bytes.constData())))
        WriteFailure();
}

void WriteStream(GsfOutfile *outfile, const char *name, const std::function<void(GsfOutput *)> &body)
{
    GPtr<GsfOutput> child(gsf_outfile_new_child(outfile, name, FALSE));
    if (!child)
        WriteFailure();
    // The child stream is closed after the body writes it. A failed close throws as a failed write
    // would.
    body(child.get());
    if (!gsf_output_close(child.get()))
        WriteFailure();
}

// Copies exactly size bytes from the device into the stream, a piece at a time.
void CopyNative(QIODevice &native, qint64 size, GsfOutput *out)
{
    QByteArray piece;
    while (size > 0) {
        piece = native.read(qMin(size, kChunk));
        // A device that runs dry before size bytes throws, so a file that shrank while it was
        // being embedded never yields a short stream.
        if (piece.isEmpty())
            throw xError(u"The file to embed cannot be read completely: "_s + native.errorString());
        WriteBytes(out, piece);
        size -= piece.size();
    }
}

// Builds a new compound file: \1CompObj and \1Ole naming the class, and the native bytes in the
// Package stream or a \1Ole10Native stream.
QByteArray BuildCompound(const xDocClass &cls, xNativeLayout layout, QIODevice &native, qint64 size,
                         const QString &fileName)
{
    EnsureGsf();
    // Leaves 64 KiB below the 32-bit limit, so the Packager's 32-bit total can hold the frame
    // around the native bytes.
    if (size > qint64(0xFFFFFFFFLL) - 65536)
        throw xError(u"The file \"%1\" is too large to embed (4 GB at most)"_s.arg(fileName));
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    GPtr<GsfOutfile> outfile(gsf_outfile_msole_new(sink.get()));
    if (!outfile)
        WriteFailure();
    // A null CLSID leaves the root's class id unset. \1CompObj still carries the 16 bytes.
    if (!cls.clsid.isNull()) {
        const QByteArray id = ClsidBytes(cls.clsid);
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(outfile.get()),
                                       reinterpret_cast<const guint8 *>(id.constData()));
    }
    WriteStream(outfile.get(), kCompObj, [&](GsfOutput *out) { WriteBytes(out, EncodeCompObj(cls)); });
    WriteStream(outfile.get(), kOle, [&](GsfOutput *out) { WriteBytes(out, EncodeOleStream()); });
    if (layout == xNativeLayout::PackageStream) {
        WriteStream(outfile.get(), kPackage, [&](GsfOutput *out) { CopyNative(native, size, out); });
    } else {
        const PackagerFrame frame = EncodePackager(fileName, size);
        WriteStream(outfile.get(), kOle10Native, [&](GsfOutput *out) {
            WriteBytes(out, frame.head);
            CopyNative(native, size, out);
            WriteBytes(out, frame.trailer);
        });
    }
    // The outfile must be closed before the sink is read, and then released. The bytes are copied
    // out because the sink is freed when this function returns.
    if (!gsf_output_close(GSF_OUTPUT(outfile.get())))
        WriteFailure();
    outfile.reset();
    const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    const gsf_off_t length = gsf_output_size(sink.get());
    if (!bytes || length <= 0)
        WriteFailure();
    return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length));
}

// An OOXML package names its kind by its top folder (word/, xl/, ppt/).
const xDocClass *ClassOfPackageStream(GsfInput *package)
{
    GError *error = nullptr;
    GPtr<GsfInfile> zip(gsf_infile_zip_new(package, &error));
    if (error)
        g_error_free(error);
    if (!zip)
        return nullptr;
    for (int i = 0; i < gsf_infile_num_children(zip.get()); ++i) {
        const QString name = QString::fromUtf8(gsf_infile_name_by_index(zip.get(), i));
        if (const xDocClass *c = DocClassByMarker(xNativeLayout::PackageStream, name))
            return c;
    }
    return nullptr;
}

const xDocClass *ClassOfStorage(GsfInfile *infile)
{
    // Returns the class of the first child name that DocClassByMarker knows for the Storage
    // layout, or null.
    for (int i = 0; i < gsf_infile_num_children(infile); ++i) {
        const QString name = QString::fromUtf8(gsf_infile_name_by_index(infile, i));
        if (const xDocClass *c = DocClassByMarker(xNativeLayout::Storage, name))
            return c;
    }
    return nullptr;
}

} // namespace

xOleObject xOleObject::LoadCompoundFile(QByteArray compound)
{
    GPtr<GsfInfile> infile = OpenCompound(compound);
    if (!infile)
        throw xError(u"The object data is not an OLE compound file"_s);

    xOleObject o;
    CompObjInfo info;
    // \1CompObj is read only when it is under 64 KiB. A missing or larger stream leaves both names
    // empty.
    if (GPtr<GsfInput> compObj = Child(infile.get(), kCompObj);
        compObj && gsf_input_size(compObj.get()) < 65536)
        info = DecodeCompObj(ReadAll(compObj.get()));

    GPtr<GsfInput> packager = Child(infile.get(), kOle10Native);
    // When both streams exist, \1Ole10Native wins and Package is not opened. With neither, the
    // compound file itself is the storage.
    GPtr<GsfInput> package = packager ? nullptr : Child(infile.get(), kPackage);
    o.layout_ = packager  ? xNativeLayout::Ole10Native
                : package ? xNativeLayout::PackageStream
                          : xNativeLayout::Storage;
    NativeSpan span;
    const bool packaged = packager && ParsePackager(packager.get(), span);

    const xDocClass *cls = nullptr;
    // The class is chosen in this order. First, a ProgID from \1CompObj is looked up in the table,
    // with no further fallback if it is unknown. Then the root CLSID is tried. Last, the layout
    // decides: the packaged file name (or the plain package class when parsing failed), the zip's
    // top folder, or the storage's children.
    if (!info.progId.isEmpty()) {
        cls = DocClassByProgId(info.progId);
    } else {
        guint8 id[16];
        if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(infile.get()), id))
            cls = DocClassByClsid(UuidFromClsid(id));
        if (!cls) {
            if (packager)
                cls = packaged ? &DocClassForFile(span.label) : &PackageDocClass();
            else if (package)
                cls = ClassOfPackageStream(package.get());
            else
                cls = ClassOfStorage(infile.get());
        }
    }
    // A class unknown to the table keeps the names its own \1CompObj gives.
    o.progId_ = cls ? cls->progId : info.progId;
    o.userType_ = cls ? cls->userTypeName : info.userType;
    // The packaged label wins. Otherwise the class's default name is used, and "document.bin" when
    // no class is known.
    o.nativeName_ = packaged && !span.label.isEmpty() ? span.label
                    : cls                             ? cls->DefaultFileName()
                                                      : u"document.bin"_s;
    // The streams and the infile read the array in place, so they are released before the array is
    // moved into the object.
    packager.reset();
    package.reset();
    infile.reset();
    o.compound_ = std::move(compound);
    return o;
}

xOleObject xOleObject::CreateFromData(const QString &progId, const QByteArray &native,
                                      const QString &fileName)
{
    const xDocClass *cls = DocClassByProgId(progId);
    if (!cls)
        throw xError(u"Unknown document class \"%1\""_s.arg(progId));
    const QString name = fileName.isEmpty() ? cls->DefaultFileName() : fileName;
    xNativeLayout layout = cls->layout;
    // A Storage class can also come back as a different, recognised storage class, or as an
    // Ole10Native package of the chosen class. Bytes that are not a compound file, or that name no
    // known storage class, are packaged.
    if (layout == xNativeLayout::Storage) {
        // A compound file that names a known storage class is the storage itself (its own class wins, as
        // with Windows' GetClassFile). Anything else keeps the chosen class and is packaged, so that no
        // bytes are lost and the class reads back the same.
        if (IsCompound(native)) {
            try {
                xOleObject o = LoadCompoundFile(native);
                if (o.layout_ == xNativeLayout::Storage && o.DocClass())
                    return o;
            } catch (const xError &) {
                // not a readable compound file: packaged below
            }
        }
        layout = xNativeLayout::Ole10Native;
    }
    QBuffer buffer;
    buffer.setData(native); // shares, no copy
    buffer.open(QIODevice::ReadOnly);
    xOleObject o;
    o.compound_ = BuildCompound(*cls, layout, buffer, native.size(), name);
    o.progId_ = cls->progId;
    o.userType_ = cls->userTypeName;
    o.layout_ = layout;
    // Only a packaged object keeps the given name. A Package-stream object gets the class's
    // default name, since that layout stores no name.
    o.nativeName_ = layout == xNativeLayout::Ole10Native ? name : cls->DefaultFileName();
    return o;
}

xOleObject xOleObject::CreateFromFile(const QString &path)
{
    // The class follows from the path. Every class except Storage streams straight from the file,
    // using file.size() taken after opening.
    const xDocClass &cls = DocClassForFile(path);
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw xError(u"Cannot read \"%1\": %2"_s.arg(path, file.errorString()));
    if (cls.layout == xNativeLayout::Storage) {
        // The file may become the storage itself, so it is read whole once.
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw xError(u"Cannot read \"%1\": %2"_s.arg(path, file.errorString()));
        return CreateFromData(cls.progId, bytes, name);
    }
    // Other files go straight from disk into the compound file.
    xOleObject o;
    o.compound_ = BuildCompound(cls, cls.layout, file, file.size(), name);
    o.progId_ = cls.progId;
    o.userType_ = cls.userTypeName;
    o.layout_ = cls.layout;
    o.nativeName_ = cls.layout == xNativeLayout::Ole10Native ? name : cls.DefaultFileName();
    return o;
}

xOleObject xOleObject::CreateFromClass(const QString &progId)
{
    const xDocClass *cls = DocClassByProgId(progId);
    if (!cls)
        throw xError(u"Unknown document class \"%1\""_s.arg(progId));
    if (cls->templateKind == xTemplateKind::None)
        throw xError(u"A new empty \"%1\" cannot be made here"_s.arg(cls->userTypeName));
    // CreateFromData may return a compound file whose own class differs from the one asked for,
    // hence the check below.
    xOleObject o = CreateFromData(cls->progId, EmptyDocument(cls->templateKind));
    // A converted legacy file must be the storage of its own class, never a packaged stranger.
    if (o.ProgId() != cls->progId)
        throw xError(
            u"The empty \"%1\" made for a new document is not a file of that type"_s.arg(cls->userTypeName));
    return o;
}

QByteArray xOleObject::NativeBytes() const
{
    // For a Storage object the whole compound file is the native file.
    if (layout_ == xNativeLayout::Storage)
        return compound_;
    OpenNative n = OpenNativeStream(compound_, layout_);
    QByteArray out(n.span.size, Qt::Uninitialized);
    if (!ReadExact(n.stream.get(), n.span.size, out.data()))
        throw xError(u"The object's compound file cannot be read: a stream is damaged"_s);
    return out;
}

void xOleObject::WriteNativeFile(const QString &path) const
{
    xSafeFileWriter file(path);
    if (layout_ == xNativeLayout::Storage) {
        file.Write(compound_);
    } else {
        OpenNative n = OpenNativeStream(compound_, layout_);
        QByteArray piece;
        // Copies in pieces of at most 1 MiB. Commit runs only after every piece is written, and
        // any throw before it skips the commit.
        for (qint64 left = n.span.size; left > 0; left -= piece.size()) {
            piece.resize(qMin(left, kChunk));
            if (!ReadExact(n.stream.get(), piece.size(), piece.data()))
                throw xError(u"The object's compound file cannot be read: a stream is damaged"_s);
            file.Write(piece);
        }
    }
    file.Commit();
}

void xOleObject::WriteCompoundFile(const QString &path) const
{
    WriteFileSafely(path, compound_);
}

QByteArray EncodeForm1(const QByteArray &compound, const QRect &bounds)
{
    // Each edge is clamped to the 16-bit range: 40000 becomes 32767. The right and bottom edges
    // are left + width and top + height, so left 10 with width 20 gives 30.
    const auto edge = [](int v) { return qint16(qBound(-32768, v, 32767)); };
    QByteArray out;
    out.reserve(12 + compound.size());
    AppendU16(out, quint16(edge(bounds.left())));
    AppendU16(out, quint16(edge(bounds.top())));
    AppendU16(out, quint16(edge(bounds.left() + bounds.width())));
    AppendU16(out, quint16(edge(bounds.top() + bounds.height())));
    // The 12-byte header is four 16-bit edges followed by the 32-bit size of the compound file.
    AppendU32(out, quint32(compound.size()));
    out += compound;
    return out;
}

xForm1 DecodeForm1(QByteArray stored)
{
    if (stored.size() < 12)
        throw xError(u"Stream read error: the stored object is shorter than its 12-byte header"_s);
    xForm1 f;
    // The first 32 bits only set the flag. The next 32 are taken as the draw aspect, and the third
    // as the length of the compound file that follows.
    f.bdocHeader = qFromLittleEndian<quint32>(stored.constData()) == kBdocSignature;
    f.drawAspect = qFromLittleEndian<quint32>(stored.constData() + 4);
    const quint32 n = qFromLittleEndian<quint32>(stored.constData() + 8);
    // Compared in 64 bits, so a length near 2^32 cannot wrap. Bytes beyond the stated length are
    // cut off by the truncate below.
    if (qint64(n) > stored.size() - 12)
        throw xError(u"Stream read error: the stored object is shorter than its length field says"_s);
    // In place: no second copy of a large object when the caller moved the bytes in.
    stored.remove(0, 12);
    stored.truncate(n);
    f.compound = std::move(stored);
    return f;
}

QByteArray ReadCompoundStream(const QByteArray &compound, const char *name)
{
    const GPtr<GsfInfile> infile = OpenCompound(compound);
    if (!infile)
        throw xError(u"The document is not an OLE compound file"_s);
    const GPtr<GsfInput> stream = Child(infile.get(), name);
    // A missing stream gives an empty array rather than an error. A stream that cannot be read
    // throws from ReadAll.
    return stream ? ReadAll(stream.get()) : QByteArray();
}
