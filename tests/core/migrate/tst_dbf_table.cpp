// Tests of the dBASE reader on tables written by our own writer: level 7 with every column type, deleted
// rows, a BLOB over many blocks, an empty BLOB and Cyrillic names; the same records at level 4 read by
// python3-dbfread too; truncated and lying headers and BLOBs refused with a message saying so.
#include "core/migrate/dbf_table.h"
#include "core/shell/errors.h"
#include "support/dbase_writer.h"
#include "support/office_fixtures.h"
#include "support/store_test_util.h"
#include "support/test_sources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using fq_test::DbfColumn;
using fq_test::DbfRecord;
using fq_test::DbfSpec;

namespace {

// Bytes of every value but the two that python3-dbfread takes as a memo's end (0x1A, 0x1F).
QByteArray Blob(int size, quint32 seed)
{
    // A fixed seed gives the same bytes on every call, so Blob(5000, 1) can be built again to
    // compare with what was read.
    QRandomGenerator gen(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (char &c : b) {
        // Redraws until the byte is neither 0x1A nor 0x1F, so the size stays exact.
        do
            c = char(gen.bounded(256));
        while (c == '\x1a' || c == '\x1f');
    }
    return b;
}

// Serves as a C value at level 7 and as the text of the CP1251 and CP866 code page rows.
const QString kCyrillic = u"\u041f\u0438\u0441\u044c\u043c\u0430 \u0438 \u0441\u0447\u0435\u0442\u0430"_s;

// One record of every type the tables of the Windows program use, and some they may.
QList<DbfRecord> Records()
{
    // Values follow the Level7 columns in order. The second record carries the deleted flag and
    // must not come back; the third holds extremes (a large negative F_ID, the largest 32-bit
    // integer, an empty but non-null BLOB, empty notes); the fourth gives only an empty name and a
    // SERIAL value, every other field null.
    return {
        {{kCyrillic, 1, 12.5, -7, 1, QDateTime(QDate(2005, 1, 31), QTime(14, 5, 9, 250)), Blob(5000, 1),
          u"\u0417\u0430\u043c\u0435\u0442\u043a\u0438"_s, -0.125, true, QDate(2005, 1, 31)}},
        {{u"deleted"_s, 2, 0.0, 0, 2, QDateTime(QDate(2006, 2, 1), QTime(1, 2, 3)), Blob(10, 2), u"x"_s, 1.0,
          false, QDate(2006, 2, 1)},
         true},
        {{u"Letters"_s, -123456, 0.0, 2147483647, 3, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
          QByteArray(""), u""_s, 2.5e10, false, QDate(1999, 12, 31)}},
        {{u""_s, QVariant(), QVariant(), QVariant(), 4, QVariant(), QVariant(), QVariant(), QVariant(),
          QVariant(), QVariant()}},
    };
}

// The defaults keep the table in windows-1251; 1024-byte memo blocks make the 5000-byte BLOB span
// several blocks.
DbfSpec Level7(const QByteArray &code_page = "windows-1251", quint8 driver = 0xC9)
{
    DbfSpec s;
    s.level = 7;
    s.language_driver = driver;
    s.code_page = code_page;
    s.block_size = 1024;
    // Eleven columns in the order of the values in Records: character, numeric, float, integer,
    // autoincrement, timestamp, binary, memo, double, logical and date.
    s.columns = {{"F_NAME", 'C', 50}, {"F_ID", 'N', 11},  {"AMOUNT", 'F', 12, 3}, {"DOC_ID", 'I'},
                 {"SERIAL", '+'},     {"D_CREATED", '@'}, {"DOCUMENT", 'B'},      {"NOTES", 'M'},
                 {"RATIO", 'O'},      {"PRINTABLE", 'L'}, {"D_DAY", 'D'}};
    s.records = Records();
    return s;
}

// The same records at level 4: no I, +, @ or O there; B is a binary memo as dBASE keeps it.
DbfSpec Level4()
{
    DbfSpec s;
    s.level = 4;
    s.language_driver = 0xC9;
    s.code_page = "windows-1251";
    s.block_size = 512;
    s.columns = {{"F_NAME", 'C', 50}, {"F_ID", 'N', 11},  {"AMOUNT", 'F', 12, 3}, {"DOCUMENT", 'B'},
                 {"NOTES", 'M'},      {"PRINTABLE", 'L'}, {"D_DAY", 'D'}};
    // Picks values 0, 1, 2, 6, 7, 9 and 10, those of the columns level 4 keeps, and carries over
    // each record's deleted flag.
    for (const DbfRecord &r : Records())
        s.records.append(
            {{r.values[0], r.values[1], r.values[2], r.values[6], r.values[7], r.values[9], r.values[10]},
             r.deleted});
    return s;
}

// Next fills values with the next kept record and returns false at the end; deleted records are
// not returned, only counted by DeletedSkipped.
QList<QVariantList> ReadAll(xDbfTable &t)
{
    QList<QVariantList> rows;
    QVariantList values;
    while (t.Next(values))
        rows.append(values);
    return rows;
}

QString Python()
{
    // Prefers the system interpreter and otherwise leaves the lookup to the search path.
    return QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

// The table as python3-dbfread reads it: a list of records, bytes as hexadecimal, dates in ISO form.
QJsonArray ReadWithDbfread(const QString &path)
{
    // raw=False has dbfread decode the values, and char_decode_errors='strict' makes undecodable
    // text end the script with an error rather than be replaced; bytes and dates are wrapped in
    // tagged objects because JSON holds neither.
    const QString script = uR"(
import json, sys, datetime
from dbfread import DBF
rows = []
for r in DBF(sys.argv[1], raw=False, char_decode_errors='strict'):
    row = []
    for v in r.values():
        if isinstance(v, bytes): row.append({'hex': v.hex()})
        elif isinstance(v, (datetime.date, datetime.datetime)): row.append({'date': v.isoformat()})
        else: row.append(v)
    rows.append(row)
print(json.dumps(rows))
)"_s;
    QProcess p;
    p.start(Python(), {u"-c"_s, script, path});
    // A timeout or non-zero exit logs the script's error output and yields an empty array, which
    // then fails the size comparison in level4AgreesWithDbfread.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

bool HaveDbfread()
{
    QProcess p;
    p.start(Python(), {u"-c"_s, u"import dbfread"_s});
    // True only when the import succeeds within 30 seconds.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QVariant FromJson(const QJsonValue &v)
{
    // Tagged objects from the script: "hex" goes back to bytes, any other object is read as an ISO
    // date; plain JSON values convert as they are.
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.contains(u"hex"_s))
            return QByteArray::fromHex(o.value(u"hex"_s).toString().toLatin1());
        return QDate::fromString(o.value(u"date"_s).toString(), Qt::ISODate);
    }
    return v.toVariant();
}

} // namespace

class TestDbfTable : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryTypeAtLevel7();
    void readsCodePages_data();
    void readsCodePages();
    void level4AgreesWithDbfread();
    void refusesDamagedTables_data();
    void refusesDamagedTables();
};

void TestDbfTable::readsEveryTypeAtLevel7()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"FOLDERS.DBF"_s);
    fq_test::WriteDbf(path, Level7());
    xDbfTable t(path);
    QCOMPARE(t.Level(), 7);
    QCOMPARE(t.CodePage(), u"windows-1251"_s);
    QCOMPARE(t.Fields().size(), 11);
    // The column is D_CREATED, so a name is found regardless of case.
    QCOMPARE(t.FieldIndex(u"d_created"_s), 5);
    // RecordCount includes the deleted record; only three come out of ReadAll.
    QCOMPARE(t.RecordCount(), 4);

    const QList<QVariantList> rows = ReadAll(t);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(t.DeletedSkipped(), 1);
    const QList<DbfRecord> written = Records();
    // Read row 1 is written record 2 and row 2 is record 3, because the deleted record 1 was
    // skipped.
    const QList<QVariantList> expected{written[0].values, written[2].values, written[3].values};
    for (int r = 0; r < rows.size(); ++r) {
        for (int f = 0; f < rows[r].size(); ++f) {
            const QVariant got = rows[r][f];
            const QVariant want = expected[r][f];
            // Fields written null must come back null; all others are compared through their
            // string form, with the type checks below.
            if (want.isNull()) {
                QVERIFY2(got.isNull(), qPrintable(u"row %1 field %2"_s.arg(r).arg(f)));
                continue;
            }
            QCOMPARE(got.toString(), want.toString());
        }
    }
    // Types as the columns say: the BLOB spanning five blocks whole, the empty one empty but present.
    QCOMPARE(rows[0][6].typeId(), QMetaType::QByteArray);
    QCOMPARE(rows[0][6].toByteArray(), Blob(5000, 1));
    // Row 1 is the "Letters" record, whose BLOB was written as an empty, non-null QByteArray.
    QVERIFY(!rows[1][6].isNull());
    QCOMPARE(rows[1][6].toByteArray().size(), 0);
    QCOMPARE(rows[0][5].toDateTime(), QDateTime(QDate(2005, 1, 31), QTime(14, 5, 9, 250)));
    QCOMPARE(rows[0][3].toInt(), -7);
    QCOMPARE(rows[1][3].toInt(), 2147483647);
    QCOMPARE(rows[0][0].toString(), kCyrillic);
    QCOMPARE(rows[0][8].toDouble(), -0.125);
}

void TestDbfTable::readsCodePages_data()
{
    QTest::addColumn<QByteArray>("code_page");
    QTest::addColumn<int>("driver");
    QTest::addColumn<QString>("text");
    QTest::newRow("CP1251") << QByteArray("windows-1251") << 0xC9 << kCyrillic;
    QTest::newRow("CP1252") << QByteArray("windows-1252") << 0x57
                            << u"R\u00e9sum\u00e9 \u00e0 la cr\u00e8me"_s;
    QTest::newRow("CP1252 of dBASE III") << QByteArray("windows-1252") << 0x03 << u"Gr\u00fc\u00dfe"_s;
    QTest::newRow("CP866") << QByteArray("IBM866") << 0x65 << kCyrillic;
}

void TestDbfTable::readsCodePages()
{
    QFETCH(QByteArray, code_page);
    QFETCH(int, driver);
    QFETCH(QString, text);
    QTemporaryDir dir;
    // Each code page is written at both levels with the language driver byte in the header;
    // CodePageKnown must then hold, and both the C field and the memo must decode back to the same
    // text.
    for (int level : {7, 4}) {
        DbfSpec s;
        s.level = level;
        s.language_driver = quint8(driver);
        s.code_page = code_page;
        s.columns = {{"F_NAME", 'C', 50}, {"NOTES", 'M'}};
        s.records = {{{text, text + u" (notes)"_s}}};
        const QString path = dir.filePath(u"t%1.dbf"_s.arg(level));
        fq_test::WriteDbf(path, s);
        xDbfTable t(path);
        QVERIFY(t.CodePageKnown());
        QVariantList values;
        QVERIFY(t.Next(values));
        QCOMPARE(values[0].toString(), text);
        QCOMPARE(values[1].toString(), text + u" (notes)"_s);
    }
}

void TestDbfTable::level4AgreesWithDbfread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"doc_refs.dbf"_s);
    const DbfSpec spec = Level4();
    fq_test::WriteDbf(path, spec);
    xDbfTable t(path);
    QCOMPARE(t.Level(), 4);
    const QList<QVariantList> ours = ReadAll(t);
    // Our reader is checked first, so this count is tested even where dbfread is absent.
    QCOMPARE(ours.size(), 3);

    FQ_REQUIRE_SERVICE(HaveDbfread(), "python3-dbfread");
    const QJsonArray theirs = ReadWithDbfread(path);
    QCOMPARE(theirs.size(), ours.size());
    for (int r = 0; r < ours.size(); ++r) {
        const QJsonArray row = theirs[r].toArray();
        QCOMPARE(row.size(), ours[r].size());
        for (int f = 0; f < row.size(); ++f) {
            const QVariant mine = ours[r][f];
            const QVariant other = FromJson(row[f]);
            const QString where =
                u"record %1, field %2"_s.arg(r).arg(QString::fromLatin1(spec.columns[f].name));
            if (mine.isNull()) {
                QVERIFY2(other.isNull(), qPrintable(where));
            } else if (mine.typeId() == QMetaType::QByteArray) {
                QVERIFY2(other.toByteArray() == mine.toByteArray(), qPrintable(where));
            } else if (mine.typeId() == QMetaType::Double) {
                QVERIFY2(qAbs(other.toDouble() - mine.toDouble()) < 1e-9, qPrintable(where));
            } else {
                QVERIFY2(other.toString() == mine.toString(),
                         qPrintable(where + u": "_s + other.toString() + u" / "_s + mine.toString()));
            }
        }
    }
}

void TestDbfTable::refusesDamagedTables_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    // Each row names a damage done to a sound two-record table and a piece of the message the
    // reader must give for it.
    QTest::newRow("not a table") << u"garbage"_s << u"is not a dBASE table"_s;
    QTest::newRow("cut inside the header") << u"cut header"_s << u"header"_s;
    QTest::newRow("cut inside the records") << u"cut records"_s << u"cut short"_s;
    QTest::newRow("more records claimed") << u"claim records"_s << u"cut short"_s;
    QTest::newRow("record length lies") << u"record length"_s << u"its records claim"_s;
    QTest::newRow("header length lies") << u"header length"_s << u"its header claims"_s;
    QTest::newRow("unknown field type") << u"field type"_s << u"has the type 'Q'"_s;
    QTest::newRow("integer of nine bytes") << u"field length"_s << u"claims 9 bytes"_s;
    QTest::newRow("no terminator") << u"no terminator"_s << u"run past the header"_s;
    QTest::newRow("record flag") << u"record flag"_s << u"neither kept nor deleted"_s;
    QTest::newRow("number that is none") << u"number"_s << u"holds \"12x\""_s;
    QTest::newRow("BLOB block past the end") << u"block past end"_s << u"lies past the end"_s;
    QTest::newRow("BLOB longer than the file") << u"blob length"_s << u"runs past the end"_s;
    QTest::newRow("BLOB shorter than its header") << u"blob tiny"_s << u"less than its own header"_s;
    QTest::newRow("BLOB without its header") << u"blob header"_s << u"does not start with a BLOB header"_s;
    QTest::newRow("memo file cut") << u"dbt cut"_s << u"shorter than its header"_s;
    QTest::newRow("no block size") << u"block size"_s << u"gives no block size"_s;
    QTest::newRow("memo file missing") << u"no dbt"_s << u"there is none beside it"_s;
}

void TestDbfTable::refusesDamagedTables()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"doc.dbf"_s);
    const QString dbt = dir.filePath(u"doc.dbt"_s);
    DbfSpec s;
    s.level = 7;
    s.columns = {{"NAME", 'C', 40}, {"ID", 'I'}, {"SIZE", 'N', 11}, {"DOCUMENT", 'B'}};
    // Two records, each with a BLOB in the memo file; the 3000-byte one starts at block 1.
    s.records = {{{u"PVX.PDF.1"_s, 1, 12, Blob(3000, 5)}}, {{u"PVX.Image.1"_s, 2, 3, Blob(100, 6)}}};
    if (damage == "claim records"_L1)
        s.claimed_records = 3;
    fq_test::WriteDbf(path, s);
    QByteArray table = fq_office::ReadFile(path);
    // In the memo the first BLOB starts at byte 512 with its header, whose length field at 516 is
    // set to 2^30 or to 4; bytes 20 and 21 are zeroed for the block-size row.
    QByteArray memo = fq_office::ReadFile(dbt);
    // A 68-byte fixed header, four 48-byte field descriptors and the terminator byte: 68 + 192 + 1
    // = 261.
    const int header = 68 + 4 * 48 + 1;
    // The deletion flag plus NAME 40, ID 4, SIZE 11 and the 10-byte block number of DOCUMENT: 66
    // bytes.
    const int record = 1 + 40 + 4 + 11 + 10;
    // Writes v little-endian into the four bytes starting at at.
    auto setLe = [](QByteArray &b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    // Offsets follow the layout above: 261 + 66 + 10 = 337 cuts inside the second record; bytes 8
    // and 9 hold the header length, set to 0x7FFF, and byte 10 the low byte of the record length;
    // 68 + 48 + 32 and + 33 are the type and length bytes of the second descriptor, ID; header - 1
    // is the terminator, header the first record's flag, header + 45 the start of SIZE and header
    // + 56 DOCUMENT's block number.
    if (damage == "garbage"_L1)
        table = QByteArray(600, 'x');
    else if (damage == "cut header"_L1)
        table.truncate(100);
    else if (damage == "cut records"_L1)
        table.truncate(header + record + 10);
    else if (damage == "record length"_L1)
        table[10] = char(record + 1);
    else if (damage == "header length"_L1)
        table[8] = char(0xFF), table[9] = char(0x7F); // beyond the end of the file
    else if (damage == "field type"_L1)
        table[68 + 48 + 32] = 'Q';
    else if (damage == "field length"_L1)
        table[68 + 48 + 33] = 9;
    else if (damage == "no terminator"_L1)
        table[header - 1] = 'X';
    else if (damage == "record flag"_L1)
        table[header] = 'Z';
    else if (damage == "number"_L1)
        table.replace(header + 1 + 40 + 4, 11, QByteArray("        12x"));
    else if (damage == "block past end"_L1)
        table.replace(header + 1 + 40 + 4 + 11, 10, QByteArray("     99999"));
    else if (damage == "blob length"_L1)
        setLe(memo, 512 + 4, 1u << 30); // the first BLOB starts at block 1, byte 512
    else if (damage == "blob tiny"_L1)
        setLe(memo, 512 + 4, 4);
    else if (damage == "blob header"_L1)
        memo[512] = 'A';
    else if (damage == "dbt cut"_L1)
        memo.truncate(20);
    else if (damage == "block size"_L1)
        memo[20] = 0, memo[21] = 0;
    // Both files are written back whole, the memo unchanged when only the table was damaged; for
    // "no dbt" the memo file is removed instead.
    WriteFile(path, table);
    if (damage == "no dbt"_L1)
        QVERIFY(QFile::remove(dbt));
    else
        WriteFile(dbt, memo);

    // Opening or reading must throw xError; getting through both ends in QFAIL.
    try {
        xDbfTable t(path);
        ReadAll(t);
        QFAIL("the damaged table was read");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // The message must also name the file; "doc." covers both doc.dbf and doc.dbt.
        QVERIFY2(e.message().contains(u"doc."_s), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestDbfTable)
#include "tst_dbf_table.moc"
