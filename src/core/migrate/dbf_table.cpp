// The dBASE reader: the table header and field descriptors, the records, and their memo and BLOB blocks.
#include "core/migrate/dbf_table.h"

#include "core/shell/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeaderSize = 32;  // the fixed part of every level's header
constexpr int kLevel7Fixed = 68; // level 7 adds the language driver's name and four reserved bytes
constexpr int kLevel7Field = 48; // descriptor sizes
constexpr int kLevel4Field = 32;
// 24 h × 60 min × 60 s × 1000 ms = 86400000, used to split the '@' timestamps into days and time
// of day.
constexpr qint64 kMsPerDay = 86400000;
// A BLOB larger than this cannot be held as one value (and is no BLOB the Windows program wrote).
constexpr qint64 kBlobLimit = 0x7FFFFF00;

// Little-endian: bytes 0x34 0x12 give 0x1234. Each byte goes through quint8 first so that a char
// above 0x7F is not sign-extended into the high bits.
quint16 Le16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 Le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16 |
           quint32(quint8(p[3])) << 24;
}

// Big-endian: each byte shifts the earlier ones up, so the first byte ends in the top eight bits.
quint64 Be64(const char *p)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | quint8(p[i]);
    return v;
}

// An all-zero binary field stands for "no value" in FieldValue, so that it is not decoded as a
// number.
bool AllZero(const char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Strips whitespace at both ends; NUL bytes are not whitespace and stay.
QByteArray Trimmed(const char *p, int n)
{
    return QByteArray(p, n).trimmed();
}

// The engine keeps 8-byte numbers in an order that sorts as bytes: big-endian, the sign bit flipped for
// values from zero up, every bit flipped for negative ones.
double SortableDouble(const char *p)
{
    quint64 bits = Be64(p);
    // Trace for 1.0: IEEE bits 0x3FF0000000000000 are stored with the sign flipped as 0xBFF0…; the
    // top bit is set, so clearing it gives 1.0 back. For -1.0 (0xBFF0…) every bit is stored
    // flipped as 0x400FFF…; the top bit is clear, so flipping all bits again restores 0xBFF0….
    bits = (bits & 0x8000000000000000ULL) ? bits & ~0x8000000000000000ULL : ~bits;
    double d;
    // memcpy moves the bit pattern into the double without breaking aliasing rules.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The code page of a table from its language driver byte, else from the name level 7 keeps beside it.
QString CodePageOf(quint8 driver, const QByteArray &name)
{
    // The driver byte wins whenever it is listed; several bytes map to the same code page. Level 4
    // tables pass an empty name, so for them only the byte counts.
    switch (driver) {
    case 0x01:
        return u"IBM437"_s;
    case 0x02:
        return u"IBM850"_s;
    case 0x26:
    case 0x65:
        return u"IBM866"_s;
    case 0x64:
        return u"IBM852"_s;
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
        return u"windows-1252"_s;
    case 0xC8:
        return u"windows-1250"_s;
    case 0xC9:
        return u"windows-1251"_s;
    case 0xCA:
        return u"windows-1254"_s;
    case 0xCB:
        return u"windows-1253"_s;
    default:
        break;
    }
    // Checked in this order, so a name containing both "866" and "RU" gives IBM866. An empty
    // result means unknown, and the constructor then falls back to windows-1252.
    const QByteArray upper = name.toUpper();
    if (upper.contains("866"))
        return u"IBM866"_s;
    if (upper.contains("CYR") || upper.contains("RU"))
        return u"windows-1251"_s;
    if (upper.contains("WIN") || upper.contains("ANSI"))
        return u"windows-1252"_s;
    return {};
}

// The file beside path with the other extension, in whatever letter case it has there.
QString Sibling(const QString &path, const QString &ext)
{
    const QFileInfo info(path);
    // completeBaseName drops only the last extension, so "Orders.DBF" looks for "Orders.dbt" and
    // also matches "ORDERS.DBT". An empty result means no such file.
    const QString wanted = info.completeBaseName() + u'.' + ext;
    const QStringList entries = info.dir().entryList(QDir::Files);
    for (const QString &e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.dir().filePath(e);
    return {};
}

// Types whose field holds a block number into the .dbt file rather than the value itself.
bool IsMemoType(char t)
{
    return t == 'M' || t == 'B' || t == 'G';
}

// The fixed length a type needs, or 0 where the descriptor gives it.
int FixedLength(char t)
{
    // The constructor rejects a descriptor of these types whose length differs, e.g. an 'I' field
    // that claims 8 bytes.
    switch (t) {
    case 'I':
    case '+':
        return 4;
    case '@':
    case 'O':
    case 'D':
        return 8;
    case 'L':
        return 1;
    default:
        return 0;
    }
}

} // namespace

// Opens the table and reads its whole header before any record: the level from the first byte, the
// counts and lengths, the code page and decoder, the field descriptors with their record offsets,
// and, when a field keeps memos or BLOBs, the .dbt file and its block size. Each inconsistency
// throws xError, mostly through Damaged. The constructor ends with the file positioned at the
// first record, which Next relies on.
xDbfTable::xDbfTable(const QString &path) : dbf_(path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!dbf_.open(QIODevice::ReadOnly))
        throw xError(u"Cannot read the table \"%1\": %2"_s.arg(shown, dbf_.errorString()));
    const qint64 size = dbf_.size();
    // Up to the level 7 fixed part is read; a level 4 file is accepted with only the first 32
    // bytes present.
    const QByteArray head = dbf_.read(kLevel7Fixed);
    if (head.size() < kHeaderSize)
        Damaged(u"it is shorter than a table header"_s);
    version_ = quint8(head[0]);
    // Only the low three bits decide: 0x03 and 0x83 both give 3 (level 4), a first byte whose low
    // bits are 4 gives level 7.
    switch (version_ & 0x07) {
    case 4:
        level_ = 7;
        break;
    case 3:
        level_ = 4;
        break;
    default:
        throw xError(
            u"The file \"%1\" is not a dBASE table of level 3, 4 or 7 (its first byte is 0x%2)."_s.arg(
                shown, QString::number(version_, 16)));
    }
    record_count_ = Le32(head.constData() + 4);
    header_length_ = Le16(head.constData() + 8);
    record_length_ = Le16(head.constData() + 10);
    language_driver_ = quint8(head[29]);
    const int fixed = level_ == 7 ? kLevel7Fixed : kHeaderSize;
    const int desc = level_ == 7 ? kLevel7Field : kLevel4Field;
    if (head.size() < fixed)
        Damaged(u"it is shorter than a table header"_s);
    code_page_ = CodePageOf(language_driver_, level_ == 7 ? head.mid(32, 32) : QByteArray());
    code_page_known_ = !code_page_.isEmpty();
    if (!code_page_known_)
        code_page_ = u"windows-1252"_s;
    // Stateless means each Decode call starts afresh, so no partial character carries from one
    // field into the next.
    decoder_ = QStringDecoder(code_page_.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder_.isValid())
        throw xError(u"The code page %1 of the table \"%2\" cannot be read here."_s.arg(code_page_, shown));

    // The header must hold its fixed part plus at least the '\r' that ends the descriptors.
    if (header_length_ < fixed + 1 || header_length_ > size)
        Damaged(u"its header claims %1 bytes"_s.arg(header_length_));
    // The first read already moved past up to 68 bytes, so the whole header is read again from the
    // start.
    if (!dbf_.seek(0))
        Damaged(dbf_.errorString());
    const QByteArray header = dbf_.read(header_length_);
    if (header.size() != header_length_)
        Damaged(u"its header cannot be read whole"_s);

    int pos = fixed;
    // Offsets start at 1 because byte 0 of every record is the deletion flag Next checks.
    int offset = 1;
    for (;;) {
        if (pos >= header_length_)
            Damaged(u"its field descriptors run past the header"_s);
        if (header[pos] == '\r')
            break;
        if (pos + desc > header_length_)
            Damaged(u"its field descriptors run past the header"_s);
        const char *d = header.constData() + pos;
        xDbfField f;
        // Level 7 descriptors: name in 32 bytes, type at 32, length at 33, decimals at 34; level
        // 4: name in 11 bytes, then 11, 16 and 17. qstrnlen stops the name at its first NUL.
        const int name_size = level_ == 7 ? 32 : 11;
        f.name = QString::fromLatin1(d, qstrnlen(d, name_size)).trimmed();
        f.type = level_ == 7 ? d[32] : d[11];
        f.length = quint8(level_ == 7 ? d[33] : d[16]);
        f.decimals = quint8(level_ == 7 ? d[34] : d[17]);
        f.offset = offset;
        const QString which = u"its field %1"_s.arg(fields_.size() + 1);
        if (f.name.isEmpty())
            Damaged(which + u" has no name"_s);
        if (!QByteArrayView("CNFI+@BMOGLD").contains(f.type))
            Damaged(u"%1 (%2) has the type '%3', which is not one of a dBASE table"_s.arg(
                which, f.name, QString::fromLatin1(&f.type, 1)));
        // Memo fields hold either a 10-byte block number in text or a 4-byte binary one, as
        // ReadMemo reads them.
        if (f.length == 0 || (FixedLength(f.type) && f.length != FixedLength(f.type)) ||
            (IsMemoType(f.type) && f.length != 10 && f.length != 4))
            Damaged(
                u"%1 (%2) of type '%3' claims %4 bytes"_s.arg(which, f.name, QString::fromLatin1(&f.type, 1))
                    .arg(f.length));
        offset += f.length;
        fields_.append(f);
        pos += desc;
    }
    if (fields_.isEmpty())
        Damaged(u"it has no fields"_s);
    // Fields of 10 and 8 bytes give offset 19 (one flag byte plus 18), so the header must claim
    // records of 19 bytes.
    if (offset != record_length_)
        Damaged(u"its records claim %1 bytes, its fields take %2"_s.arg(record_length_).arg(offset));
    // The division in the message cannot be by zero: record_length_ equals offset here, which is
    // at least 2.
    if (qint64(header_length_) + record_count_ * record_length_ > size)
        Damaged(u"it is cut short: the header counts %1 records, the file holds %2"_s.arg(record_count_)
                    .arg((size - header_length_) / record_length_));

    bool memo = false;
    for (const xDbfField &f : fields_)
        memo = memo || IsMemoType(f.type);
    if (memo) {
        const QString dbt = Sibling(path, u"dbt"_s);
        if (dbt.isEmpty())
            throw xError(
                u"The table \"%1\" keeps texts and BLOBs in a .dbt file, and there is none beside it."_s.arg(
                    shown));
        dbt_.setFileName(dbt);
        if (!dbt_.open(QIODevice::ReadOnly))
            throw xError(u"Cannot read \"%1\": %2"_s.arg(QDir::toNativeSeparators(dbt), dbt_.errorString()));
        has_dbt_ = true;
        const QByteArray h = dbt_.read(kHeaderSize);
        if (h.size() < kHeaderSize)
            throw xError(u"The memo file \"%1\" is damaged: it is shorter than its header."_s.arg(
                QDir::toNativeSeparators(dbt)));
        // dBASE III memos are 512-byte blocks of text ended by 0x1A; later levels give the block size in
        // the header (at byte 20, some writers at byte 4) and a header of eight bytes before each BLOB.
        dbase3_memo_ = version_ == 0x83;
        if (dbase3_memo_) {
            memo_block_ = 512;
            level_ = 3;
        } else {
            // A block size counts only as a multiple of 64 between 64 and 65536; byte 20 is tried
            // first, byte 4 only when that fails.
            auto plausible = [](qint64 n) { return n >= 64 && n <= 65536 && n % 64 == 0; };
            memo_block_ = Le16(h.constData() + 20);
            if (!plausible(memo_block_))
                memo_block_ = Le32(h.constData() + 4);
            if (!plausible(memo_block_))
                throw xError(u"The memo file \"%1\" is damaged: its header gives no block size."_s.arg(
                    QDir::toNativeSeparators(dbt)));
        }
    }
    // Next reads records one after another without seeking, so dbf_ must stay at this position
    // between calls.
    if (!dbf_.seek(header_length_))
        Damaged(dbf_.errorString());
}

// First field whose name matches regardless of case, or -1 when none does.
int xDbfTable::FieldIndex(const QString &name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString xDbfTable::Decode(const QByteArray &bytes) const
{
    // An empty field gives an empty, non-null string without calling the decoder.
    if (bytes.isEmpty())
        return u""_s;
    return decoder_.decode(bytes);
}

// Always throws, so code after a call to it (or to FieldValue's bad) is never reached.
void xDbfTable::Damaged(const QString &what) const
{
    throw xError(u"The table \"%1\" is damaged: %2."_s.arg(QDir::toNativeSeparators(dbf_.fileName()), what));
}

// Returns false once all record_count_ records are read. Records flagged '*' are counted in
// deleted_ and skipped; on true, values holds one entry per field in descriptor order.
// next_record_ is already incremented, so messages give the record's 1-based number.
bool xDbfTable::Next(QVariantList &values)
{
    for (;;) {
        if (next_record_ >= record_count_)
            return false;
        record_ = dbf_.read(record_length_);
        ++next_record_;
        if (record_.size() != record_length_)
            Damaged(u"record %1 cannot be read whole"_s.arg(next_record_));
        if (record_[0] == '*') {
            ++deleted_;
            continue;
        }
        if (record_[0] != ' ')
            Damaged(u"record %1 is neither kept nor deleted (its flag is 0x%2)"_s.arg(next_record_)
                        .arg(quint8(record_[0]), 0, 16));
        values.clear();
        values.reserve(fields_.size());
        for (const xDbfField &f : fields_)
            values.append(FieldValue(f, record_.constData() + f.offset));
        return true;
    }
}

// A blank field, in any type's sense of blank, gives a null QVariant.
QVariant xDbfTable::FieldValue(const xDbfField &f, const char *data)
{
    auto bad = [&](const QByteArray &raw) {
        Damaged(u"record %1 holds \"%2\" in its field %3 of type '%4'"_s.arg(next_record_)
                    .arg(QString::fromLatin1(raw), f.name, QString::fromLatin1(&f.type, 1)));
    };
    switch (f.type) {
    case 'C': {
        QByteArray raw(data, f.length);
        // Only trailing spaces and NULs go; leading spaces are kept as part of the text.
        while (!raw.isEmpty() && (raw.back() == ' ' || raw.back() == '\0'))
            raw.chop(1);
        return Decode(raw);
    }
    case 'N':
    case 'F': {
        const QByteArray raw = Trimmed(data, f.length);
        // A field made only of '*' characters is treated like a blank one.
        if (raw.isEmpty() || raw.count('*') == raw.size())
            return {};
        bool ok = false;
        // "  42" with no decimals gives the qint64 42; "42.50", "1E3" or an integer too large for
        // toLongLong fall through to a double.
        if (f.decimals == 0 && !raw.contains('.') && !raw.contains('e') && !raw.contains('E')) {
            const qint64 n = raw.toLongLong(&ok);
            if (ok)
                return n;
        }
        const double d = raw.toDouble(&ok);
        if (!ok)
            bad(raw);
        return ok ? QVariant(d) : QVariant();
    }
    case 'I':
    case '+': {
        if (AllZero(data, 4))
            return {};
        const quint32 be = quint32(quint8(data[0])) << 24 | quint32(quint8(data[1])) << 16 |
                           quint32(quint8(data[2])) << 8 | quint32(quint8(data[3]));
        // Stored big-endian with the sign bit flipped: 80 00 00 05 gives 5, 7F FF FF FF gives
        // 0xFFFFFFFF, i.e. -1. All zeros, which would otherwise mean the smallest int, is read as
        // no value.
        return int(qint32(be ^ 0x80000000U));
    }
    case 'O':
        if (AllZero(data, 8))
            return {};
        return SortableDouble(data);
    case '@': {
        if (AllZero(data, 8))
            return {};
        // Milliseconds since the start of 1 January of the year 1, plus one day.
        const double ms = SortableDouble(data);
        // A value under one day, non-finite or above the checked bound is reported as damage.
        if (!std::isfinite(ms) || ms < kMsPerDay || ms > 3.2e17) {
            bad(QByteArray(data, 8).toHex(' '));
            return {};
        }
        const qint64 whole = std::llround(ms);
        // For ms = 86400000 + 3600000: whole / kMsPerDay is 1, minus 1 adds no days, and the
        // remainder 3600000 gives 01:00 of the first day of year 1.
        const QDate date = QDate(1, 1, 1).addDays(whole / kMsPerDay - 1);
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(whole % kMsPerDay)));
    }
    case 'D': {
        const QByteArray raw = Trimmed(data, 8);
        // Blank or all-zero digits mean no date; anything else must parse as yyyyMMdd.
        if (raw.isEmpty() || raw.count('0') == raw.size())
            return {};
        const QDate date = QDate::fromString(QString::fromLatin1(raw), u"yyyyMMdd"_s);
        if (!date.isValid()) {
            bad(raw);
            return {};
        }
        return date;
    }
    case 'L':
        // T, t, Y, y are true; F, f, N, n false; '?', space or NUL no value; any other byte is
        // damage.
        switch (data[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return false;
        case '?':
        case ' ':
        case '\0':
            return {};
        default:
            bad(QByteArray(data, 1));
            return {};
        }
    case 'M': {
        // A null result means no block; text memos go through the table's code page, while B and G
        // fields stay raw bytes.
        const QByteArray memo = ReadMemo(f, data);
        if (memo.isNull())
            return {};
        return Decode(memo);
    }
    default: { // B, G
        const QByteArray memo = ReadMemo(f, data);
        if (memo.isNull())
            return {};
        return memo;
    }
    }
}

// Reads a memo or BLOB. The pointer is a little-endian 32-bit number in a 4-byte field, or decimal
// digits in a 10-byte field, where a blank field means block 0. Block 0 gives a null QByteArray,
// while a stored but empty memo gives a non-null empty one, so callers can tell the two apart.
QByteArray xDbfTable::ReadMemo(const xDbfField &f, const char *data)
{
    qint64 block = 0;
    if (f.length == 4) {
        block = Le32(data);
    } else {
        const QByteArray raw = Trimmed(data, f.length);
        if (!raw.isEmpty()) {
            bool ok = false;
            block = raw.toLongLong(&ok);
            if (!ok || block < 0)
                Damaged(u"record %1 points its field %2 at the block \"%3\""_s.arg(next_record_)
                            .arg(f.name, QString::fromLatin1(raw)));
        }
    }
    if (block == 0)
        return {};
    const QString where = u"the BLOB of record %1, field %2, at block %3 of \"%4\""_s.arg(next_record_)
                              .arg(f.name)
                              .arg(block)
                              .arg(QDir::toNativeSeparators(dbt_.fileName()));
    auto damaged = [&](const QString &what) {
        throw xError(u"The table \"%1\" is damaged: %2 %3."_s.arg(QDir::toNativeSeparators(dbf_.fileName()),
                                                                  where, what));
    };
    const qint64 size = dbt_.size();
    // Block 3 with 512-byte blocks starts at byte 1536, which must lie inside the .dbt file.
    const qint64 start = block * memo_block_;
    if (block > size / memo_block_ || start >= size || !dbt_.seek(start))
        damaged(u"lies past the end of the file"_s);
    if (dbase3_memo_) {
        // Text up to its end mark, read a block at a time.
        QByteArray text;
        for (;;) {
            const QByteArray piece = dbt_.read(memo_block_);
            if (piece.isEmpty())
                damaged(u"has no end mark"_s);
            const qsizetype end = piece.indexOf('\x1a');
            if (end >= 0) {
                text.append(piece.left(end));
                // An end mark at the very start of the first block gives an empty but non-null
                // array, so it is not taken for "no block".
                return text.isNull() ? QByteArray("") : text;
            }
            text.append(piece);
            // Without an end mark, reading stops with damage once the text passes kBlobLimit or
            // the file ends.
            if (text.size() > kBlobLimit)
                damaged(u"has no end mark"_s);
        }
    }
    const QByteArray head = dbt_.read(8);
    if (head.size() != 8)
        damaged(u"lies past the end of the file"_s);
    // A BLOB starts with FF FF 08 00 followed by its little-endian length.
    if (quint8(head[0]) != 0xFF || quint8(head[1]) != 0xFF || head[2] != 0x08 || head[3] != 0x00)
        damaged(u"does not start with a BLOB header"_s);
    // The length counts the eight header bytes.
    const qint64 length = Le32(head.constData() + 4);
    // A length of 20 means 12 data bytes after the 8-byte header; less than 8 cannot hold its own
    // header.
    if (length < 8)
        damaged(u"claims %1 bytes, less than its own header"_s.arg(length));
    if (start + length > size || length - 8 > kBlobLimit)
        damaged(u"claims %1 bytes and runs past the end of the file"_s.arg(length));
    QByteArray bytes = dbt_.read(length - 8);
    if (bytes.size() != length - 8)
        damaged(u"cannot be read whole"_s);
    return bytes.isNull() ? QByteArray("") : bytes;
}
