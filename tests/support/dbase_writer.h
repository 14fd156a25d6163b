// Test helper: a writer of dBASE tables made from the public description of the format, for the tables
// a database of the Windows program consists of: level 7 (48-byte field descriptors, I and + as
// big-endian numbers with the sign bit flipped, @ as a big-endian sortable double of milliseconds) and
// level 4 (32-byte descriptors), with their .dbt (a block-size header; every BLOB starts a block with the
// eight bytes FF FF 08 00 and a length that counts them).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QVariant>

#include <cstring>

namespace fq_test {

struct DbfColumn
{
    QByteArray name;
    char type = 'C';
    int length = 0; // 0: the type's own length
    int decimals = 0;
};

struct DbfRecord
{
    QVariantList values; // a null QVariant leaves the field empty
    bool deleted = false;
};

struct DbfSpec
{
    int level = 7;                 // 7 or 4
    quint8 language_driver = 0x57; // 0x57 Windows-1252, 0xC9 Windows-1251
    QByteArray code_page = "windows-1252";
    int block_size = 512; // of the .dbt
    QList<DbfColumn> columns;
    QList<DbfRecord> records;
    qint64 claimed_records = -1; // >= 0: the record count the header claims instead
};

inline int DbfLength(const DbfColumn &c)
{
    if (c.length)
        return c.length;
    switch (c.type) {
    case 'I':
    case '+':
        return 4;
    case '@':
    case 'O':
    case 'D':
        return 8;
    case 'L':
        return 1;
    case 'M':
    case 'B':
    case 'G':
        return 10;
    default:
        return 10;
    }
}

inline void PutLe(QByteArray &b, int at, quint64 v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + i] = char(v >> (8 * i));
}

inline QByteArray Be(quint64 v, int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[n - 1 - i] = char(v >> (8 * i));
    return b;
}

inline QByteArray SortableDouble(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
    return Be(bits, 8);
}

// Milliseconds since 1 January of the year 1, plus one day.
inline double DbfTimestamp(const QDateTime &t)
{
    const qint64 days = QDate(1, 1, 1).daysTo(t.date()) + 1;
    return double(days) * 86400000.0 + double(t.time().msecsSinceStartOfDay());
}

// Appends one BLOB to the .dbt image and returns its first block.
inline qint64 AppendBlob(QByteArray &dbt, const QByteArray &data, int block_size)
{
    const qint64 block = dbt.size() / block_size;
    QByteArray head(8, '\0');
    head[0] = char(0xFF);
    head[1] = char(0xFF);
    head[2] = 0x08;
    head[3] = 0x00;
    PutLe(head, 4, quint64(data.size() + 8), 4);
    dbt.append(head);
    dbt.append(data);
    // An end mark, and the rest of the last block, are 0x1F (what independent readers take as the end).
    dbt.append('\x1f');
    const qint64 pad = (block_size - dbt.size() % block_size) % block_size;
    dbt.append(QByteArray(pad, '\x1f'));
    return block;
}

// Writes the table at path (.dbf) and, when it has memo or BLOB columns, the .dbt beside it.
inline void WriteDbf(const QString &path, const DbfSpec &spec)
{
    const bool l7 = spec.level == 7;
    const int fixed = l7 ? 68 : 32;
    const int desc = l7 ? 48 : 32;
    bool memo = false;
    int record_length = 1;
    for (const DbfColumn &c : spec.columns) {
        record_length += DbfLength(c);
        memo = memo || c.type == 'M' || c.type == 'B' || c.type == 'G';
    }
    const int header_length = fixed + desc * int(spec.columns.size()) + 1;
    QByteArray dbf(header_length, '\0');
    dbf[0] = char(l7 ? (memo ? 0x8C : 0x04) : (memo ? 0x8B : 0x03));
    dbf[1] = char(124); // last update 2024-05-06
    dbf[2] = 5;
    dbf[3] = 6;
    PutLe(dbf, 4, quint64(spec.claimed_records >= 0 ? spec.claimed_records : spec.records.size()), 4);
    PutLe(dbf, 8, quint64(header_length), 2);
    PutLe(dbf, 10, quint64(record_length), 2);
    dbf[29] = char(spec.language_driver);
    if (l7) {
        const QByteArray name = spec.language_driver == 0xC9 ? "DBWINRU0" : "DBWINUS0";
        dbf.replace(32, name.size(), name);
    }
    for (int i = 0; i < spec.columns.size(); ++i) {
        const DbfColumn &c = spec.columns[i];
        const int at = fixed + i * desc;
        dbf.replace(at, c.name.size(), c.name);
        dbf[at + (l7 ? 32 : 11)] = c.type;
        dbf[at + (l7 ? 33 : 16)] = char(DbfLength(c));
        dbf[at + (l7 ? 34 : 17)] = char(c.decimals);
    }
    dbf[header_length - 1] = '\r';

    QByteArray dbt(spec.block_size, '\0');
    QStringEncoder encode(spec.code_page.constData());
    for (const DbfRecord &r : spec.records) {
        QByteArray rec(1, r.deleted ? '*' : ' ');
        for (int i = 0; i < spec.columns.size(); ++i) {
            const DbfColumn &c = spec.columns[i];
            const int n = DbfLength(c);
            const QVariant v = r.values.value(i);
            QByteArray field;
            if (v.isNull()) {
                field = (c.type == 'I' || c.type == '+' || c.type == '@' || c.type == 'O')
                            ? QByteArray(n, '\0')
                            : QByteArray(n, ' ');
            } else {
                switch (c.type) {
                case 'C':
                    field = QByteArray(encode.encode(v.toString())).leftJustified(n, ' ', true);
                    break;
                case 'N':
                case 'F':
                    field = (c.decimals ? QByteArray::number(v.toDouble(), 'f', c.decimals)
                                        : QByteArray::number(v.toLongLong()))
                                .rightJustified(n, ' ', true);
                    break;
                case 'I':
                case '+':
                    field = Be(quint32(v.toInt()) ^ 0x80000000U, 4);
                    break;
                case 'O':
                    field = SortableDouble(v.toDouble());
                    break;
                case '@':
                    field = SortableDouble(DbfTimestamp(v.toDateTime()));
                    break;
                case 'D':
                    field = v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
                    break;
                case 'L':
                    field = v.toBool() ? "T" : "F";
                    break;
                default: { // M, B, G
                    const QByteArray data =
                        c.type == 'M' ? QByteArray(encode.encode(v.toString())) : v.toByteArray();
                    field = QByteArray::number(AppendBlob(dbt, data, spec.block_size)).rightJustified(n, ' ');
                    break;
                }
                }
            }
            rec.append(field);
        }
        dbf.append(rec);
    }
    dbf.append('\x1a');

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(dbf) != dbf.size())
        qFatal("cannot write %s", qPrintable(path));
    out.close();
    if (memo) {
        PutLe(dbt, 0, quint64(dbt.size() / spec.block_size), 4); // the next free block
        QByteArray base =
            path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0).toUpper().toLatin1();
        dbt.replace(8, qMin<qsizetype>(8, base.size()), base.left(8));
        PutLe(dbt, 20, quint64(spec.block_size), 2);
        QFile memo_out(path.left(path.size() - 3) +
                       (path.endsWith(QLatin1String(".DBF")) ? QLatin1String("DBT") : QLatin1String("dbt")));
        if (!memo_out.open(QIODevice::WriteOnly | QIODevice::Truncate) || memo_out.write(dbt) != dbt.size())
            qFatal("cannot write the .dbt of %s", qPrintable(path));
    }
}

} // namespace fq_test
