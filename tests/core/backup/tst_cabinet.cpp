// Tests of the cabinet writer and reader: round trips past the limits of a folder and of a cabinet (with
// small limits, so no gigabytes are needed), read back by the program's reader, by Debian's cabextract (which
// follows a set) and by gcab; a damaged block; a full disk; cancelling.
#include "core/backup/backup_job.h"
#include "core/backup/cabinet.h"
#include "core/backup/cabinet_writer.h"
#include "core/shell/errors.h"
#include "support/fault_util.h"
#include "support/test_sources.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Random bytes (which do not compress) or a repeated line of text (which does).
QByteArray Content(qsizetype size, quint32 seed, bool text)
{
    // Both branches fill every byte, so the uninitialised buffer is never returned as is. The same
    // seed gives the same bytes, so each test's content can be rebuilt.
    QByteArray b(size, Qt::Uninitialized);
    if (text) {
        // The line holds the seed, so members with different seeds differ even as text. Index i %
        // line.size() repeats the line to fill any size, cutting the last copy short.
        const QByteArray line =
            "Invoice " + QByteArray::number(seed) + ": 3 pieces at 12.50 EUR, delivered.\n";
        for (qsizetype i = 0; i < size; ++i)
            b[i] = line[i % line.size()];
    } else {
        QRandomGenerator gen(seed);
        for (char &c : b)
            c = char(gen.bounded(256));
    }
    return b;
}

// A failed check here is recorded against the running test, and the helper returns early.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// An unreadable file yields an empty array, so a later comparison with the expected bytes fails
// instead of throwing.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run
{
    int status = -1;
    QString output;
};

// Stderr is merged into the output so a tool's error text shows in failure messages. A timeout
// after 60 s, or a crash, leaves status at -1, which no check accepts as success.
Run Tool(const QString &program, const QStringList &args, const QString &dir = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// A set "t.cab", "t_2.cab", ... in folder.
xCabSetFiles SetIn(const QString &folder)
{
    // Index 0 is "t.cab" and index i is numbered i + 1, so index 1 gives "t_2.cab" and index 2
    // gives "t_3.cab".
    auto name = [](int i) { return i == 0 ? u"t.cab"_s : u"t_%1.cab"_s.arg(i + 1); };
    return {name, [folder, name](int i) { return QDir(folder).filePath(name(i)); }};
}

QStringList Entries(const QString &folder)
{
    // Hidden entries are listed too, so a leftover hidden file also counts as something left
    // behind.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Flips a byte of the last data block (the end of a cabinet is its last block's data).
void DamageLastBlock(const QString &cabinet)
{
    QFile f(cabinet);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Three bytes before the end lies inside the last block's data, not in a header. A nonzero XOR
    // mask always changes the byte read.
    const qint64 at = f.size() - 3;
    QVERIFY(f.seek(at));
    char c = 0;
    QVERIFY(f.getChar(&c));
    QVERIFY(f.seek(at));
    QVERIFY(f.putChar(char(c ^ 0x5a)));
}

} // namespace

class tst_cabinet : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    // Each call to NewFolder increments this counter, which is never reset, so every data row and
    // test gets fresh folders f1, f2, … under the one scratch directory.
    int folders_ = 0;

    QString NewFolder()
    {
        const QString path = scratch_.filePath(u"f%1"_s.arg(++folders_));
        QDir().mkpath(path);
        return path;
    }

private slots:
    // Every folder lives under scratch_, so nothing can run if the temporary directory could not
    // be made.
    void initTestCase() { QVERIFY(scratch_.isValid()); }
    void roundTrip_data();
    void roundTrip();
    void damagedLastBlock();
    void refusesWhatDoesNotFit();
    void fullDiskLeavesNothing();
    void cancelLeavesNothing();
    void setWithAMissingCabinet();
};

void tst_cabinet::roundTrip_data()
{
    QTest::addColumn<QList<qsizetype>>("sizes");
    QTest::addColumn<bool>("text");
    QTest::addColumn<int>("blocks_per_folder");
    QTest::addColumn<qint64>("cabinet_size");
    // The expected count is compared with both WriteCabinetSet's result and the number of files in
    // the output folder.
    QTest::addColumn<int>("cabinets"); // how many the layout needs
    // No row's total comes near this cabinet limit, so rows that use it expect a single cabinet.
    const qint64 big = 0xFFFFFFFFLL;
    QTest::newRow("one small member") << QList<qsizetype>{100} << true << 65535 << big << 1;
    QTest::newRow("blocks of text across members")
        << QList<qsizetype>{70000, 1, 32768, 200000} << true << 65535 << big << 1;
    // A folder holds 4 blocks (128 KiB): members fill folders exactly, leave them part full, start new ones.
    QTest::newRow("several folders") << QList<qsizetype>{131072, 100000, 40000, 5, 131072} << false << 4
                                     << big << 1;
    // A cabinet holds about 300 KiB: the members go into a set, no member or folder is cut.
    QTest::newRow("a set of cabinets")
        << QList<qsizetype>{131072, 131072, 131072, 9, 131072, 60000} << false << 4 << qint64(300 << 10) << 3;
    // A limit of 200 KiB is 204800 bytes. Three members of 128 KiB of text still need three
    // cabinets, although text compresses.
    QTest::newRow("a set of compressible members")
        << QList<qsizetype>{131072, 131072, 131072} << true << 4 << qint64(200 << 10) << 3;
}

void tst_cabinet::roundTrip()
{
    QFETCH(QList<qsizetype>, sizes);
    QFETCH(bool, text);
    QFETCH(int, blocks_per_folder);
    QFETCH(qint64, cabinet_size);
    QFETCH(int, cabinets);
    const QString sources = NewFolder();
    const QString out = NewFolder();
    QList<xCabMember> members;
    QList<QByteArray> contents;
    // The members come from slices of one file, as the parts of a large database do, and from files.
    const QByteArray whole = Content(sizes.value(0), 1, text);
    WriteFile(QDir(sources).filePath(u"whole"_s), whole);
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QString name = u"member%1.bin"_s.arg(i);
        QByteArray bytes;
        if (i == 0) {
            bytes = whole;
            // With offset 0 and length -1 the member is expected to read the whole file.
            members.append({name, QDir(sources).filePath(u"whole"_s), 0, -1});
        } else {
            bytes = Content(sizes[i], quint32(i + 1), text);
            const QString path = QDir(sources).filePath(name);
            // The bytes after a header of 7 others, taken as a slice.
            WriteFile(path, QByteArray(7, 'h') + bytes + QByteArray(3, 't'));
            members.append({name, path, 7, sizes[i]});
        }
        contents.append(bytes);
    }
    xCabWriteOptions options;
    options.limits.blocks_per_folder = blocks_per_folder;
    options.limits.cabinet_size = cabinet_size;
    // Three threads make the writer's parallel path part of every round trip.
    options.threads = 3;
    const xCabSetFiles set = SetIn(out);
    QCOMPARE(WriteCabinetSet(members, set, nullptr, options), cabinets);
    QCOMPARE(Entries(out).size(), cabinets);
    for (int i = 0; i < cabinets; ++i)
        QVERIFY2(QFileInfo(set.path(i)).size() <= cabinet_size, qPrintable(set.path(i)));

    // The program's reader follows the set from its first cabinet.
    {
        xCabinetReader reader(set.path(0));
        // Opened on the first cabinet, the reader is expected to find every file of the set.
        QCOMPARE(reader.Files().size(), cabinets);
        QCOMPARE(reader.Members().size(), members.size());
        const QString extracted = NewFolder();
        for (qsizetype i = 0; i < members.size(); ++i) {
            const xCabinetReader::Member &m = reader.Members()[i];
            QCOMPARE(m.name, members[i].name);
            QCOMPARE(m.size, qint64(contents[i].size()));
            QByteArray digest;
            // Extract returns the path it wrote, and the file's bytes must equal the member's
            // source slice.
            QCOMPARE(ReadAll(reader.Extract(m, extracted, &digest)), contents[i]);
            QCOMPARE(digest, QCryptographicHash::hash(contents[i], QCryptographicHash::Sha256));
        }
        // All members joined, as a database in parts comes back.
        QList<const xCabinetReader::Member *> all;
        QByteArray joined;
        for (qsizetype i = 0; i < members.size(); ++i) {
            all.append(&reader.Members()[i]);
            joined += contents[i];
        }
        const QString target = QDir(extracted).filePath(u"joined"_s);
        QByteArray digest;
        reader.ExtractJoined(all, target, &digest);
        QVERIFY(ReadAll(target) == joined);
        reader.ExtractJoined(all, QString(), &digest); // read and checked only
        QCOMPARE(digest, QCryptographicHash::hash(joined, QCryptographicHash::Sha256));
    }
    // A later cabinet of the set is not where a reader starts.
    if (cabinets > 1) {
        // Only the first cabinet can start a read. CabinetSetOf must still recognise a later one
        // as readable and as continuing an earlier cabinet.
        QVERIFY_THROWS_EXCEPTION(xError, xCabinetReader(set.path(1)));
        const xCabinetSet info = CabinetSetOf(set.path(1));
        QVERIFY(info.readable && info.continues);
    }
    const xCabinetSet info = CabinetSetOf(set.path(0));
    // From the first cabinet, the set must not continue from earlier, must be complete and must
    // list every cabinet.
    QVERIFY(info.readable && !info.continues && info.complete);
    QCOMPARE(info.files.size(), cabinets);

    // Debian's cabextract tests and extracts the whole set from its first cabinet.
    const QString cabextract = QStandardPaths::findExecutable(u"cabextract"_s);
    FQ_REQUIRE_SERVICE(!cabextract.isEmpty(), "cabextract");
    const Run test = Tool(cabextract, {u"-t"_s, set.path(0)});
    QVERIFY2(test.status == 0 && !test.output.contains(u"failed"_s), qPrintable(test.output));
    for (const xCabMember &m : members)
        QVERIFY2(test.output.contains(m.name + u"  OK"_s), qPrintable(test.output));
    const QString by_cabextract = NewFolder();
    QCOMPARE(Tool(cabextract, {u"-q"_s, u"-d"_s, by_cabextract, set.path(0)}).status, 0);
    for (qsizetype i = 0; i < members.size(); ++i)
        QVERIFY(ReadAll(QDir(by_cabextract).filePath(members[i].name)) == contents[i]);

    // gcab lists and extracts every cabinet (each holds whole members).
    const QString gcab = QStandardPaths::findExecutable(u"gcab"_s);
    FQ_REQUIRE_SERVICE(!gcab.isEmpty(), "gcab");
    const QString by_gcab = NewFolder();
    QStringList listed;
    for (int i = 0; i < cabinets; ++i) {
        const Run list = Tool(gcab, {u"-l"_s, set.path(i)});
        QVERIFY2(list.status == 0, qPrintable(list.output));
        // The lines from each cabinet are gathered in set order, so line i lines up with member i.
        listed += list.output.split(u'\n', Qt::SkipEmptyParts);
        const Run extract = Tool(gcab, {u"-x"_s, u"-C"_s, by_gcab, set.path(i)});
        QVERIFY2(extract.status == 0, qPrintable(extract.output));
    }
    // Equal counts mean no member is listed twice. Split members would show up in more than one
    // cabinet.
    QCOMPARE(listed.size(), members.size());
    for (qsizetype i = 0; i < members.size(); ++i) {
        QCOMPARE(listed[i].section(u' ', 0, 0), members[i].name); // "name size date attributes"
        QVERIFY(ReadAll(QDir(by_gcab).filePath(members[i].name)) == contents[i]);
    }
}

void tst_cabinet::damagedLastBlock()
{
    const QString folder = NewFolder();
    const QString source = QDir(folder).filePath(u"data"_s);
    // 200000 random bytes do not compress, so the data spans several blocks and the damage falls
    // in the last of them.
    WriteFile(source, Content(200000, 5, false));
    const QString cab = QDir(folder).filePath(u"d.cab"_s);
    // Default limits are used, so one cabinet holds the single member.
    WriteCabinet(cab, {{u"data"_s, source}});
    DamageLastBlock(cab);

    xCabinetReader reader(cab);
    const QString target = QDir(folder).filePath(u"out"_s);
    try {
        reader.ExtractJoined({&reader.Members()[0]}, target);
        QFAIL("a damaged block was read");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(u"checksum"_s), qPrintable(e.message()));
    }
    // A failed extraction must not leave a partial output file behind.
    QVERIFY(!QFile::exists(target));
    const QString cabextract = QStandardPaths::findExecutable(u"cabextract"_s);
    FQ_REQUIRE_SERVICE(!cabextract.isEmpty(), "cabextract");
    // The damage must also be caught by an outside tool, not only by the program's reader.
    QVERIFY(Tool(cabextract, {u"-t"_s, cab}).status != 0);
}

void tst_cabinet::refusesWhatDoesNotFit()
{
    const QString folder = NewFolder();
    const QString source = QDir(folder).filePath(u"data"_s);
    WriteFile(source, Content(200000, 6, false));
    xCabWriteOptions options;
    // 200000 bytes exceed the 131072 bytes of one such folder, and the test expects no member to
    // be split across folders.
    options.limits.blocks_per_folder = 4; // 128 KiB
    QVERIFY_EXCEPTION_THROWN(WriteCabinetSet({{u"data"_s, source}}, SetIn(folder), nullptr, options), xError);
    options.limits = {};
    // The random data cannot compress below 100000 bytes, so one member cannot fit in one cabinet.
    options.limits.cabinet_size = 100000;
    QVERIFY_EXCEPTION_THROWN(WriteCabinetSet({{u"data"_s, source}}, SetIn(folder), nullptr, options), xError);
    // A slice past the end of its file, and one cabinet asked of members that need two.
    QVERIFY_EXCEPTION_THROWN(
        WriteCabinet(QDir(folder).filePath(u"a.cab"_s), {{u"data"_s, source, 100000, 100001}}), xError);
    // Two 100000-byte random slices need about 200000 bytes, more than 150000, and WriteCabinet
    // writes only one cabinet.
    options.limits.cabinet_size = 150000;
    QVERIFY_EXCEPTION_THROWN(WriteCabinet(QDir(folder).filePath(u"b.cab"_s),
                                          {{u"x"_s, source, 0, 100000}, {u"y"_s, source, 100000, 100000}},
                                          nullptr, options),
                             xError);
    // After all four refusals, only the source file remains, so no partial cabinet was left
    // behind.
    QCOMPARE(Entries(folder), QStringList{u"data"_s});
}

void tst_cabinet::fullDiskLeavesNothing()
{
    const QString folder = NewFolder();
    const QString out = NewFolder();
    const QString source = QDir(folder).filePath(u"data"_s);
    // 3 << 20 is 3145728 random bytes. The two members split it at 1500000, leaving 1645728 for
    // the second.
    WriteFile(source, Content(3 << 20, 7, false));
    QString message;
    {
        // The limit lives only inside this block, so it is gone before the checks below.
        FileSizeLimit limit(1 << 20);
        try {
            WriteCabinetSet({{u"data.1"_s, source, 0, 1500000}, {u"data.2"_s, source, 1500000, -1}},
                            SetIn(out));
        } catch (const xError &e) {
            message = e.message();
        }
    }
    // The error must name the cabinet being written and carry the system's text for the failure.
    QVERIFY2(message.contains(u"t.cab"_s) && message.contains(u"File too large"_s), qPrintable(message));
    // The failed write must remove every cabinet it began.
    QCOMPARE(Entries(out), QStringList());
}

void tst_cabinet::cancelLeavesNothing()
{
    const QString folder = NewFolder();
    const QString out = NewFolder();
    const QString source = QDir(folder).filePath(u"data"_s);
    WriteFile(source, Content(4 << 20, 8, false));
    xJobControl *self = nullptr;
    // The callback cancels once more than 1048576 bytes are done, about a quarter of the 4 MiB
    // input.
    xJobControl job([&](const xJobProgress &p) {
        if (p.done > (1 << 20))
            self->Cancel();
    });
    // The lambda captures self by reference, so setting it after construction lets the callback
    // reach the job.
    self = &job;
    xCabWriteOptions options;
    options.limits.blocks_per_folder = 16;
    options.limits.cabinet_size = 1200000;
    QList<xCabMember> members;
    for (int i = 0; i < 8; ++i)
        members.append({u"p%1"_s.arg(i), source, qint64(i) * (512 << 10), 512 << 10});
    // Cancelling must surface as xCancelled, not as an ordinary error.
    QVERIFY_EXCEPTION_THROWN(WriteCabinetSet(members, SetIn(out), &job, options), xCancelled);
    QCOMPARE(Entries(out), QStringList());
}

void tst_cabinet::setWithAMissingCabinet()
{
    const QString folder = NewFolder();
    const QString source = QDir(folder).filePath(u"data"_s);
    WriteFile(source, Content(400000, 9, false));
    const QString out = NewFolder();
    xCabWriteOptions options;
    options.limits.blocks_per_folder = 4;
    // 300 << 10 is 307200 bytes, below the roughly 400000 random bytes of the four members, so at
    // least two cabinets are needed.
    options.limits.cabinet_size = 300 << 10;
    const xCabSetFiles set = SetIn(out);
    QList<xCabMember> members;
    for (int i = 0; i < 4; ++i)
        members.append({u"p%1"_s.arg(i), source, i * 100000, 100000});
    const int count = WriteCabinetSet(members, set, nullptr, options);
    QVERIFY(count >= 2);
    // Removing the last cabinet leaves a set that starts correctly but cannot be finished.
    QVERIFY(QFile::remove(set.path(count - 1)));
    try {
        xCabinetReader reader(set.path(0));
        QFAIL("an incomplete set was read");
    } catch (const xError &e) {
        // The message must say the set is incomplete and name the missing cabinet.
        QVERIFY2(e.message().contains(u"incomplete"_s) && e.message().contains(set.name(count - 1)),
                 qPrintable(e.message()));
    }
    const xCabinetSet info = CabinetSetOf(set.path(0));
    QVERIFY(info.readable && !info.complete);
    // Only the cabinets still on disk are listed, one fewer than were written.
    QCOMPARE(info.files.size(), count - 1);
}

// The tests need no GUI, so a core application is enough. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(tst_cabinet)
#include "tst_cabinet.moc"
