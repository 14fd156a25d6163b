// Tests of backup and restore on every data source: round trips of all seven tables (rows, BLOB bytes,
// counters), local -> server and server -> local, a backup taken while another connection writes, two
// backups in one second, and the failures that must leave the current database as it was and open.
// needs: servers
#include "core/backup/backup.h"
#include "core/backup/backup_job.h"
#include "core/backup/backup_names.h"
#include "core/backup/cabinet.h"
#include "core/backup/cabinet_writer.h"
#include "core/db/connection.h"
#include "core/db/doc_database.h"
#include "core/search/search.h"
#include "core/search/text_store.h"
#include "support/db_test_util.h"
#include "support/fault_util.h"
#include "support/permissions.h"
#include "support/test_sources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A local source puts its location into db_path, and every other kind puts it into ado_conn_str as
// a connection string.
xDbSettings SettingsOf(const TestSource &s)
{
    xDbSettings settings;
    settings.db_type = s.db_type;
    if (s.db_type == DataSourceType::Local)
        settings.db_path = s.location;
    else
        settings.ado_conn_str = s.location;
    return settings;
}

// The same seed always gives the same bytes, so content written before a backup can be compared
// with the content after it; each byte is drawn from the whole range 0..255.
QByteArray Bytes(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (char &c : b)
        c = char(gen.bounded(256));
    return b;
}

// Fills a new database with rows in every table, BLOBs of every byte value, text beyond ASCII and counters
// that are not the defaults.
void Fill(xDbLink &link)
{
    link.Exec(u"insert into folders (f_name, f_id, f_parent, f_access) values (?, ?, ?, ?)"_s,
              {u"Letters"_s, 1, 0, QVariant()});
    link.Exec(u"insert into folders (f_name, f_id, f_parent, f_access) values (?, ?, ?, ?)"_s,
              {u"Privat \u00e4\u00f6\u00fc"_s, 2, 1, u"0123456789abcdef0123456789abcdef"_s});
    link.Exec(u"insert into folders (f_name, f_id, f_parent, f_access) values (?, ?, ?, ?)"_s,
              {u"Scans"_s, 3, 0, QVariant()});
    // Four documents with ids 1..4: i == 3 makes id 4 the only PDF (the one StoreTexts expects); i
    // % 2 marks ids 2 and 4 as compressed; folder 1 + i % 3 places them in folders 1, 2, 3, 1.
    const QList<QByteArray> contents{Bytes(300000, 1), Bytes(1024, 2), Bytes(256, 3),
                                     QByteArray("%PDF-1.4 tiny")};
    for (int i = 0; i < contents.size(); ++i) {
        const int id = i + 1;
        link.Exec(u"insert into doc (name, id, document, doc_type, compressed) values (?, ?, ?, ?, ?)"_s,
                  {i == 3 ? u"PVX.PDF.1"_s : u"PVX.Image.1"_s, id, contents[i], u"0"_s, i % 2});
        link.Exec(
            u"insert into doc_refs (folder_id, doc_id, doc_name, doc_type, notes, d_created, d_modified, "
            u"l_icon, s_icon, compressed, doc_size, printable) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {1 + i % 3, id, u"Document %1 \u00a7"_s.arg(id), u"Image"_s,
             QString(u"Notes \u00e9\u00e8 %1"_s.arg(id)).toUtf8(),
             QDateTime(QDate(2024, 1, 2 + i), QTime(3, 4, 5)), QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)),
             Bytes(766, 10 + id), Bytes(318, 20 + id), i % 2, contents[i].size(), 1});
        link.Exec(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {1 + i % 3, id});
    }
    // Document 1 is also referenced from folder 3, so referenc has five rows for four documents.
    link.Exec(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {3, 1}); // a second place
    // Both counters are one past the highest id used (three folders, four documents), the same
    // relation backupWhileWriting checks after its restore.
    link.Exec(u"update counters set cntr_value = ? where cntr_name = ?"_s, {4, u"folders_counter"_s});
    link.Exec(u"update counters set cntr_value = ? where cntr_name = ?"_s, {5, u"documents_counter"_s});
    link.Exec(u"insert into doc_typs (doc_ext, doc_type, type_name, progid, use_exted, exted_cmd) values (?, "
              u"?, ?, ?, "
              u"?, ?)"_s,
              {u".ODT"_s, 1, u"Text Documents"_s, u"LibreOffice.Writer"_s, 1, u"lowriter \"%1\""_s});
    link.Exec(u"insert into fastdocs (name, progid, icon) values (?, ?, ?)"_s,
              {u"Letter"_s, u"Word.Document"_s, Bytes(1078, 30)});
}

// Every row of the seven tables as comparable text, whatever engine holds them: bytes and text as their
// UTF-8 bytes, time stamps to the second, numbers as numbers.
QStringList Dump(xDbLink &link)
{
    QStringList out;
    // The tables are always visited in this fixed order, so two dumps line up table by table.
    for (const QString &table : {u"counters"_s, u"doc_typs"_s, u"fastdocs"_s, u"folders"_s, u"referenc"_s,
                                 u"doc_refs"_s, u"doc"_s}) {
        QSqlQuery q = link.Exec(u"select * from "_s + table);
        QStringList rows;
        while (q.next()) {
            const QSqlRecord rec = q.record();
            QStringList fields;
            for (int i = 0; i < rec.count(); ++i) {
                // Field names are lowered, so an engine that reports them in upper case still
                // gives the same text.
                const QString name = rec.fieldName(i).toLower();
                const QVariant v = q.value(i);
                QString text;
                // The time stamp may come back as a QDateTime or as ISO text with milliseconds;
                // both are cut to whole seconds before they are compared.
                if (v.isNull())
                    text = u"NULL"_s;
                else if (name == "d_created"_L1 || name == "d_modified"_L1)
                    text = (v.typeId() == QMetaType::QDateTime
                                ? v.toDateTime()
                                : QDateTime::fromString(v.toString(), Qt::ISODateWithMs))
                               .toString(u"yyyy-MM-dd HH:mm:ss"_s);
                else if (v.typeId() == QMetaType::QByteArray)
                    text = QString::fromLatin1(
                        QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha1).toHex());
                else if (v.typeId() == QMetaType::QString)
                    text = QString::fromLatin1(
                        QCryptographicHash::hash(v.toString().toUtf8(), QCryptographicHash::Sha1).toHex());
                else
                    text = v.toString();
                fields.append(name + u'=' + text);
            }
            // Sorting the fields makes the column order of "select *" irrelevant; sorting the rows
            // below does the same for row order.
            fields.sort();
            rows.append(table + u": "_s + fields.join(u" | "_s));
        }
        rows.sort();
        out += rows;
    }
    return out;
}

// The text of the PDF document (id 4) as the extraction stores it, with the stamp of its entry.
void StoreTexts(xDbLink &link)
{
    // Only the PDF kind is asked for, and only document 4 is a PDF, so exactly one work item is
    // expected; its stamp is passed back unchanged when its text is stored.
    const QList<xTextWork> work = PendingTextWork(link, {xContentKind::Pdf}, false);
    QCOMPARE(work.size(), 1);
    StoreDocumentText(link, work[0].doc_id, work[0].stamp,
                      xExtractResult::Text(u"Rechnung 4711 an Frau M\u00fcller, Stra\u00dfe 5"_s));
}

// The stored text came along: a search finds it and has nothing to extract first.
void CheckTexts(xDbLink &link)
{
    xSearchOptions options;
    // The keyword is lower case while the stored text has "Müller", so the search must ignore
    // case; with name and notes switched off, only the stored PDF text can match.
    options.keyword = u"m\u00fcller"_s;
    options.in_name = false;
    options.in_notes = false;
    options.pdf = true;
    // Zero pending items means the text came along with the data and nothing has to be extracted
    // before the search.
    QCOMPARE(TextWorkForSearch(link, options).size(), 0);
    QCOMPARE(SearchDocuments(link, options), QList<int>{4});
}

int Count(xDbLink &link, const QString &table)
{
    return QueryValue(link, u"select count(*) from "_s + table).toInt();
}

// An open database as a window holds it, with the hooks a restore calls.
struct OpenDb
{
    xDbSettings settings;
    xDocDatabase db;
    // closes and reopens count how often a restore used each hook; a successful restore is
    // expected to call each exactly once, and a refused one never to close.
    int closes = 0;
    int reopens = 0;

    explicit OpenDb(const TestSource &s) : settings(SettingsOf(s)) { db.OpenDatabase(settings); }
    xDbLink &link() { return *db.Link(); }
    xRestoreHooks hooks()
    {
        // The first hook closes the window's database before the exchange, the second opens it
        // again with the same settings afterwards.
        return {[this] {
                    ++closes;
                    db.CloseDatabase();
                },
                [this] {
                    ++reopens;
                    db.OpenDatabase(settings);
                }};
    }
};

// A cabinet made by the test from its own members.
QString MakeCabinet(const QString &folder, const QString &name,
                    const QList<std::pair<QString, QByteArray>> &members)
{
    QList<xCabMember> list;
    for (const auto &[member, bytes] : members) {
        // Each member is first written to a "src_" file in the folder, because WriteCabinet takes
        // members as file paths.
        const QString path = QDir(folder).filePath(u"src_"_s + member);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        list.append({member, path});
    }
    const QString cab = QDir(folder).filePath(name);
    // Any earlier file of the same name is removed first, so the cabinet is written from nothing.
    QFile::remove(cab);
    WriteCabinet(cab, list);
    return cab;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes rather than failing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_backup_restore : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    QString NewFolder()
    {
        // The static counter keeps growing across all cases of the run, giving f1, f2, … so no two
        // cases share a folder.
        static int n = 0;
        const QString path = scratch_.filePath(u"f%1"_s.arg(++n));
        QDir().mkpath(path);
        return path;
    }
    TestSource NewLocal() { return {u"sqlite"_s, DataSourceType::Local, NewFolder(), QString()}; }

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void crossRoundTrip_data();
    void crossRoundTrip();
    void backupWhileWriting();
    void sameSecondReplaces();
    void failures_data();
    void failures();
    void reopenFailurePutsPreviousBack();
    void restoreIntoReadOnlyFolder();
    void backupIntoUnwritableFolder();
    void cancelledBackupLeavesNothing();
    void setOfCabinets();
    void backupThatDoesNotReadBackIsDeleted();
    void fullDiskLeavesNothing();
    void damagedDatabaseIsNotBackedUp();
};

void tst_backup_restore::initTestCase()
{
    QVERIFY(scratch_.isValid());
}

void tst_backup_restore::roundTrip_data()
{
    // One row per data source: the local one and those of the available servers.
    AddTestSourceRows(scratch_.path());
}

void tst_backup_restore::roundTrip()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    OpenDb current(source);
    Fill(current.link());
    StoreTexts(current.link());
    const QStringList before = Dump(current.link());

    const QString folder = NewFolder();
    const xBackupResult backup = CreateBackup(current.settings, folder);
    // The cabinet is written directly into the given folder, under a name that BackupNameTime can
    // read.
    QCOMPARE(QFileInfo(backup.path).dir().absolutePath(), QDir(folder).absolutePath());
    QVERIFY(BackupNameTime(QFileInfo(backup.path).fileName()).isValid());
    // Four documents and three folders, as Fill made them.
    QCOMPARE(backup.manifest.documents, 4);
    QCOMPARE(backup.manifest.folders, 3);
    // Exactly one file, hidden ones included, so no partial or scratch file was left beside the
    // cabinet.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1); // no scratch file left

    // Changes after the backup, all undone by the restore.
    current.link().Exec(u"delete from doc where id = 2"_s);
    current.link().Exec(u"update counters set cntr_value = 99"_s);
    current.link().Exec(u"insert into folders (f_name, f_id, f_parent) values ('Later', 9, 0)"_s);
    QVERIFY(Dump(current.link()) != before);

    // Restoring into the open database goes through the hooks: close, exchange, reopen.
    const xBackupManifest m = RestoreBackup(backup.path, current.settings, current.hooks());
    QCOMPARE(m.documents, 4);
    QVERIFY(current.db.IsOpen());
    QCOMPARE(current.closes, 1);
    QCOMPARE(current.reopens, 1);
    QCOMPARE(Dump(current.link()), before);
    CheckTexts(current.link());
    // For a local database, neither the kept copy of the previous database nor any ".pvx_restore"
    // working file may remain in its folder.
    if (source.db_type == DataSourceType::Local) {
        const QStringList left =
            QDir(source.location).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(!left.contains(u"pvx.sqlite.bak"_s), qPrintable(left.join(u' ')));
        for (const QString &name : left)
            QVERIFY2(!name.startsWith(u".pvx_restore"_s), qPrintable(name));
    }
}

void tst_backup_restore::crossRoundTrip_data()
{
    QTest::addColumn<TestSource>("from");
    QTest::addColumn<TestSource>("to");
    // Two fresh databases on each server: one to restore into, one to back up from.
    const QList<TestSource> into = AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly);
    const QList<TestSource> out_of = AllTestSources(scratch_.path(), TestSourceKinds::ServersOnly);
    for (qsizetype i = 0; i < into.size() && i < out_of.size(); ++i) {
        QTest::newRow(qPrintable(u"local to "_s + into[i].name)) << NewLocal() << into[i];
        QTest::newRow(qPrintable(out_of[i].name + u" to local"_s)) << out_of[i] << NewLocal();
    }
}

void tst_backup_restore::crossRoundTrip()
{
    // Without a server there are no rows, and Qt Test then runs the case once with no data tag;
    // that run is skipped.
    if (!QTest::currentDataTag())
        QSKIP("no test server is available");
    QFETCH(TestSource, from);
    QFETCH(TestSource, to);
    if (!from.error.isEmpty() || !to.error.isEmpty())
        QFAIL(qPrintable(from.error + to.error));
    CreateDatabase(from.location, from.db_type);
    QStringList before;
    xBackupResult backup;
    {
        OpenDb source(from);
        Fill(source.link());
        StoreTexts(source.link());
        before = Dump(source.link());
        backup = CreateBackup(source.settings, NewFolder());
    }
    // The target is new: a server database without tables, or a folder without a database.
    const xBackupManifest m = RestoreBackup(backup.path, SettingsOf(to));
    QCOMPARE(m.documents, 4);
    OpenDb target(to);
    QCOMPARE(Dump(target.link()), before);
    CheckTexts(target.link());
}

void tst_backup_restore::backupWhileWriting()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    current.link().Exec(u"insert into folders (f_name, f_id, f_parent) values ('Inbox', 1, 0)"_s);
    // Enough content that the copy takes many steps while the writer goes on.
    {
        // One transaction for all 300 documents of 64 KiB each (300 × 65536 = 19660800 bytes),
        // leaving the documents counter at 301.
        xDbTransaction tx(current.link());
        for (int id = 1; id <= 300; ++id) {
            current.link().Exec(
                u"insert into doc (name, id, document, compressed) values ('PVX.Image.1', ?, ?, 0)"_s,
                {id, Bytes(65536, quint32(id))});
            current.link().Exec(u"insert into doc_refs (folder_id, doc_id, doc_name) values (1, ?, 'x')"_s,
                                {id});
            current.link().Exec(u"insert into referenc (folder_id, doc_id) values (1, ?)"_s, {id});
        }
        current.link().Exec(u"update counters set cntr_value = 301 where cntr_name = 'documents_counter'"_s);
        tx.Commit();
    }

    // Another connection adds documents, each in one transaction, the whole time.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    QString writer_error;
    // The writer has its own connection to the same file; each document, its two references and
    // the counter (id + 1) go into one transaction, so a consistent snapshot contains either all
    // of them or none.
    std::thread writer([&] {
        try {
            auto link = xDbLink::LocalPrivate(source.location);
            for (int id = 301; !stop; ++id) {
                xDbTransaction tx(*link, 5000);
                link->Exec(
                    u"insert into doc (name, id, document, compressed) values ('PVX.Image.1', ?, ?, 0)"_s,
                    {id, Bytes(65536, quint32(id))});
                link->Exec(u"insert into doc_refs (folder_id, doc_id, doc_name) values (1, ?, 'x')"_s, {id});
                link->Exec(u"insert into referenc (folder_id, doc_id) values (1, ?)"_s, {id});
                link->Exec(u"update counters set cntr_value = ? where cntr_name = 'documents_counter'"_s,
                           {id + 1});
                tx.Commit();
                ++written;
            }
        } catch (const xError &e) {
            writer_error = e.message();
        }
    });
    // Waits until the writer has committed at least three documents, or has failed, before the
    // backup starts.
    while (written < 3 && writer_error.isEmpty())
        QThread::msleep(5);
    const int at_start = written;
    xBackupResult backup;
    try {
        backup = CreateBackup(current.settings, NewFolder());
    } catch (const xError &e) {
        stop = true;
        writer.join();
        QFAIL(qPrintable(e.message()));
    }
    const int at_end = written;
    stop = true;
    writer.join();
    QVERIFY2(writer_error.isEmpty(), qPrintable(writer_error));
    // A writer count that grew while CreateBackup ran proves the backup overlapped with writing.
    QVERIFY2(at_end > at_start, "the writer wrote nothing while the backup ran");

    const TestSource copy = NewLocal();
    RestoreBackup(backup.path, SettingsOf(copy));
    auto link = xDbLink::LocalPrivate(copy.location);
    // Whole documents only, ids without a gap, and the counter that belongs to them.
    const int docs = Count(*link, u"doc"_s);
    // The copy has at least the 300 first documents plus those written before the backup began.
    QVERIFY(docs >= 300 + at_start);
    QCOMPARE(Count(*link, u"doc_refs"_s), docs);
    QCOMPARE(Count(*link, u"referenc"_s), docs);
    // With ids starting at 1, a highest id equal to the count means no gap: for example 340
    // documents means ids 1..340 and a counter of 341.
    QCOMPARE(QueryValue(*link, u"select max(id) from doc"_s).toInt(), docs);
    QCOMPARE(
        QueryValue(*link, u"select cntr_value from counters where cntr_name = 'documents_counter'"_s).toInt(),
        docs + 1);
    QCOMPARE(backup.manifest.documents, docs);
    QCOMPARE(QueryValue(*link, u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
}

void tst_backup_restore::sameSecondReplaces()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    // The trailing slash checks that the backup path is joined without a double separator.
    const QString folder = NewFolder() + u'/';
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    // The same fixed moment for both backups gives both the name pvx_db20240506070809.cab.
    const xBackupResult first = CreateBackup(current.settings, folder, nullptr, when);
    QCOMPARE(first.path, QDir(folder).filePath(u"pvx_db20240506070809.cab"_s));
    QVERIFY(!first.path.contains(u"//"_s));
    current.link().Exec(u"insert into folders (f_name, f_id, f_parent) values ('New', 1, 0)"_s);
    const xBackupResult second = CreateBackup(current.settings, folder, nullptr, when);
    QCOMPARE(second.path, first.path);
    // The second backup replaced the first: one file of that name and nothing hidden beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"pvx_db20240506070809.cab"_s});

    // The file now holds the second backup.
    const TestSource copy = NewLocal();
    // The folder inserted between the two backups is in the restored copy, so the file holds the
    // second one.
    QCOMPARE(RestoreBackup(second.path, SettingsOf(copy)).folders, 1);
}

void tst_backup_restore::failures_data()
{
    QTest::addColumn<QString>("kind");
    // The expected text is only a part of the error's message.
    QTest::addColumn<QString>("message");
    QTest::newRow("truncated cabinet") << u"truncated"_s << u"truncated"_s;
    QTest::newRow("no database member") << u"no database"_s << u"no database member"_s;
    QTest::newRow("corrupt database member") << u"corrupt"_s << u"does not match the digest"_s;
    QTest::newRow("not a cabinet") << u"not a cabinet"_s << u"not a cabinet file"_s;
    QTest::newRow("not a database") << u"not a database"_s << u"not a database"_s;
    QTest::newRow("missing table") << u"missing table"_s << u"the table folders is missing"_s;
    QTest::newRow("damaged dBASE tables of the Windows program")
        << u"dbase"_s << u"counters.dbf\" is damaged"_s;
    QTest::newRow("newer format") << u"newer"_s << u"newer version"_s;
    QTest::newRow("missing file") << u"missing"_s << u"does not exist"_s;
    QTest::newRow("damaged last block") << u"damaged block"_s << u"checksum error"_s;
}

void tst_backup_restore::failures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    Fill(current.link());
    const QStringList before = Dump(current.link());
    const QString folder = NewFolder();
    const xBackupResult good = CreateBackup(current.settings, folder);
    // The live database file, whose bytes must not change when a restore is refused.
    const QString live = QDir(source.location).filePath(u"pvx.sqlite"_s);

    // The members of the good backup, to build damaged ones from.
    QTemporaryDir parts;
    QByteArray manifest_bytes, database_bytes;
    {
        // The reader is closed at the end of the scope; the two members of the good backup serve
        // as material for the damaged ones.
        xCabinetReader reader(good.path);
        manifest_bytes = ReadAll(reader.Extract(*reader.Find(kManifestMember), parts.path()));
        database_bytes = ReadAll(reader.Extract(*reader.Find(kDatabaseMember), parts.path()));
    }
    // Recomputes the digest and size of a replacement database in the manifest, so the digest
    // check passes and the failure comes from the next check instead.
    auto with_digest = [&](const QByteArray &db) {
        xBackupManifest m = xBackupManifest::FromJson(manifest_bytes);
        m.sha256 = QCryptographicHash::hash(db, QCryptographicHash::Sha256);
        m.database_size = db.size();
        return m.ToJson();
    };
    // A valid backup name, so the file is taken as a backup by its name and is refused for its
    // content only.
    const QString bad_name = u"pvx_db20200101000000.cab"_s;
    QString cabinet;
    if (kind == "truncated"_L1) {
        const QByteArray all = ReadAll(good.path);
        cabinet = QDir(folder).filePath(bad_name);
        QFile f(cabinet);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first half of a good cabinet.
        f.write(all.left(all.size() / 2));
    } else if (kind == "no database"_L1) {
        cabinet = MakeCabinet(folder, bad_name, {{kManifestMember, manifest_bytes}});
    } else if (kind == "corrupt"_L1) {
        QByteArray db = database_bytes;
        // One byte in the middle is flipped while the manifest keeps the old digest, so the member
        // no longer matches it.
        db[db.size() / 2] = char(db[db.size() / 2] ^ 0x5a);
        cabinet = MakeCabinet(folder, bad_name, {{kManifestMember, manifest_bytes}, {kDatabaseMember, db}});
    } else if (kind == "not a cabinet"_L1) {
        cabinet = QDir(folder).filePath(bad_name);
        QFile f(cabinet);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("This is a text file, not a cabinet.\n");
    } else if (kind == "not a database"_L1) {
        // 8192 random bytes with a matching digest: the digest check passes, and opening it as a
        // database fails.
        const QByteArray db = Bytes(8192, 7);
        cabinet = MakeCabinet(folder, bad_name, {{kManifestMember, with_digest(db)}, {kDatabaseMember, db}});
    } else if (kind == "missing table"_L1) {
        const QString path = parts.filePath(u"cut.sqlite"_s);
        QVERIFY(QFile::copy(parts.filePath(kDatabaseMember), path));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"cut"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"drop table folders"_s));
            // Switching the journal mode to DELETE makes sure the dropped table is recorded in the
            // main file, not in a "-wal" side file that would be left out when the file is read
            // below.
            q.exec(u"PRAGMA journal_mode=DELETE"_s);
            db.close();
        }
        // Removing the connection is only done after the QSqlDatabase handle above has left its
        // scope, as Qt expects.
        QSqlDatabase::removeDatabase(u"cut"_s);
        const QByteArray db = ReadAll(path);
        cabinet = MakeCabinet(folder, bad_name, {{kManifestMember, with_digest(db)}, {kDatabaseMember, db}});
    } else if (kind == "dbase"_L1) {
        // Two dBASE tables of 64 bytes and no manifest or database member.
        cabinet =
            MakeCabinet(folder, bad_name,
                        {{u"counters.dbf"_s, QByteArray(64, '\3')}, {u"doc.dbf"_s, QByteArray(64, '\3')}});
    } else if (kind == "newer"_L1) {
        QByteArray json = manifest_bytes;
        // The version is raised from 1 to 9 by replacing text, which needs the manifest's JSON to
        // spell the field exactly this way.
        json.replace("\"format_version\": 1", "\"format_version\": 9");
        cabinet = MakeCabinet(folder, bad_name, {{kManifestMember, json}, {kDatabaseMember, database_bytes}});
    } else if (kind == "missing"_L1) {
        // The path is never written, so the file does not exist.
        cabinet = QDir(folder).filePath(bad_name);
    } else if (kind == "damaged block"_L1) {
        // A byte of the database's last block: the cabinet still opens, the block's checksum fails.
        QByteArray all = ReadAll(good.path);
        // The byte three from the end lies in the last data block, so the cabinet's headers still
        // read and only that block's checksum fails.
        all[all.size() - 3] = char(all[all.size() - 3] ^ 0x5a);
        cabinet = QDir(folder).filePath(bad_name);
        QFile f(cabinet);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(all);
    }

    const QByteArray file_before = ReadAll(live);
    try {
        RestoreBackup(cabinet, current.settings, current.hooks());
        // QFAIL returns from the function rather than throwing, so it is not caught by the catch
        // below.
        QFAIL("the restore succeeded");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // Nothing replaced, nothing left over, the database open as before.
    QVERIFY(current.db.IsOpen());
    // A refused restore never reached the close hook, so every check ran before the current
    // database was touched.
    QCOMPARE(current.closes, 0);
    QCOMPARE(Dump(current.link()), before);
    QVERIFY(ReadAll(live) == file_before);
    const QStringList left =
        QDir(source.location).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Only files whose names start with "pvx.sqlite" (the database and its side files) may remain,
    // and none of them a ".bak" copy.
    for (const QString &name : left)
        QVERIFY2(name.startsWith(u"pvx.sqlite"_s) && !name.endsWith(u".bak"_s), qPrintable(name));

    // The good backup still restores.
    RestoreBackup(good.path, current.settings, current.hooks());
    QCOMPARE(Dump(current.link()), before);
}

void tst_backup_restore::reopenFailurePutsPreviousBack()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    Fill(current.link());
    const xBackupResult backup = CreateBackup(current.settings, NewFolder());
    current.link().Exec(u"delete from doc where id = 1"_s);
    const QStringList before = Dump(current.link());

    // The host cannot open the restored database (the first opening after the exchange fails).
    xRestoreHooks hooks = current.hooks();
    int openings = 0;
    // The first reopening after the exchange throws; the restore must then put the previous
    // database back and open that, which is the second call.
    hooks.reopen_database = [&] {
        if (++openings == 1)
            throw xError(u"the window refused it"_s);
        current.db.OpenDatabase(current.settings);
    };
    try {
        RestoreBackup(backup.path, current.settings, hooks);
        QFAIL("the restore succeeded");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(u"the previous database was put back"_s), qPrintable(e.message()));
    }
    QCOMPARE(openings, 2);
    QVERIFY(current.db.IsOpen());
    QCOMPARE(Dump(current.link()), before);
    // No ".bak" file remains after the previous database was put back.
    QCOMPARE(QDir(source.location).entryList(QDir::Files | QDir::Hidden).filter(u".bak"_s), QStringList());
}

void tst_backup_restore::restoreIntoReadOnlyFolder()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    Fill(current.link());
    const xBackupResult backup = CreateBackup(current.settings, NewFolder());
    current.link().Exec(u"delete from doc where id = 1"_s);
    const QStringList before = Dump(current.link());

    // Read and enter only: the restore cannot create its working files in this folder.
    QFile::setPermissions(source.location, QFile::ReadOwner | QFile::ExeOwner);
    {
        HonourPermissions honour;
        try {
            RestoreBackup(backup.path, current.settings, current.hooks());
            // Write access is given back before QFAIL, since QFAIL returns from the function and
            // would skip the reset below, leaving a folder the temporary directory cannot remove.
            QFile::setPermissions(source.location, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFAIL("the restore succeeded in a read-only folder");
        } catch (const xError &e) {
            QVERIFY2(e.message().contains(u"working folder"_s), qPrintable(e.message()));
        }
    }
    QFile::setPermissions(source.location, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(current.db.IsOpen());
    QCOMPARE(Dump(current.link()), before);
}

void tst_backup_restore::backupIntoUnwritableFolder()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);

    // A folder that cannot be made (its parent is a file) and one that may not be written.
    const QString file = QDir(NewFolder()).filePath(u"plain.txt"_s);
    // Its parent is a plain file, so the "backups" folder below it cannot be created.
    QFile(file).open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(xError, CreateBackup(current.settings, file + u"/backups"_s));

    const QString locked = NewFolder();
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    QString message;
    {
        HonourPermissions honour;
        try {
            CreateBackup(current.settings, locked);
        } catch (const xError &e) {
            message = e.message();
        }
    }
    // Write access comes back before any check, because a failing check returns at once and would
    // leave the folder locked.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(message.contains(u"Cannot create the file"_s), qPrintable(message));
    // Nothing, not even a hidden scratch file, was left in the locked folder.
    QVERIFY(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(current.db.IsOpen());
}

void tst_backup_restore::cancelledBackupLeavesNothing()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    Fill(current.link());
    const QString folder = NewFolder();
    // The backup is cancelled once in each of two stages, and each time the folder must be empty
    // afterwards.
    for (const QString &stage : {u"Copying the database"_s, u"Writing the backup"_s}) {
        xJobControl *self = nullptr;
        // The callback is built before the job exists, so it reaches the job through self, which
        // is set right after construction.
        xJobControl job([&](const xJobProgress &now) {
            if (now.stage == stage)
                self->Cancel();
        });
        self = &job;
        QVERIFY_THROWS_EXCEPTION(xCancelled, CreateBackup(current.settings, folder, &job));
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
}

void tst_backup_restore::setOfCabinets()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    Fill(current.link());
    // Six more documents of 200000 bytes, ids 5..10, make the database large enough to need
    // several cabinets under the small limits below.
    for (int id = 5; id <= 10; ++id)
        current.link().Exec(
            u"insert into doc (name, id, document, compressed) values ('PVX.Image.1', ?, ?, 0)"_s,
            {id, Bytes(200000, quint32(id))});
    const QStringList before = Dump(current.link());

    // Small limits stand for the format's: folders of 8 blocks (256 KiB), cabinets of 600 KiB. The database
    // goes into the cabinets in parts, the parts into a set.
    xCabLimits limits;
    // Eight blocks per folder standing for 256 KiB means 32 KiB per block; 600 << 10 is 614400
    // bytes per cabinet.
    limits.blocks_per_folder = 8;
    limits.cabinet_size = 600 << 10;
    const QString folder = NewFolder();
    const QDateTime when(QDate(2025, 1, 31), QTime(14, 5, 9));
    const xBackupResult backup = CreateBackup(current.settings, folder, nullptr, when, limits);
    QCOMPARE(backup.path, QDir(folder).filePath(u"pvx_db20250131140509.cab"_s));
    // Format version 2 is the one that splits the database into parts, four or more here.
    QVERIFY(backup.manifest.database_parts.size() >= 4);
    QCOMPARE(backup.manifest.format_version, 2);
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QVERIFY2(files.size() >= 2, qPrintable(files.join(u' ')));
    qint64 size = 0;
    for (int i = 0; i < files.size(); ++i) {
        // File i of the set is named BackupFileName(when, i); file 0 has the plain name that
        // backup.path returns.
        QCOMPARE(files[i], BackupFileName(when, i));
        QVERIFY(QFileInfo(QDir(folder).filePath(files[i])).size() <= limits.cabinet_size);
        size += QFileInfo(QDir(folder).filePath(files[i])).size();
    }
    // Listed as one backup.
    const QList<xBackupEntry> listed = ListBackupFiles(folder);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].file_name, files[0]);
    QCOMPARE(listed[0].files, files);
    QCOMPARE(listed[0].size, size);
    QVERIFY(listed[0].complete);

    // By hand, as the README says: cabextract follows the set, and the database's parts, joined, are the
    // database of the backup.
    const QString cabextract = QStandardPaths::findExecutable(u"cabextract"_s);
    FQ_REQUIRE_SERVICE(!cabextract.isEmpty(), "cabextract");
    QProcess test;
    // "-t" tests every file of the set, following it from the first cabinet; exit code 0 means
    // each one read without error.
    test.start(cabextract, {u"-t"_s, backup.path});
    QVERIFY(test.waitForFinished());
    QCOMPARE(test.exitCode(), 0);
    QProcess joined;
    const QString by_hand = QDir(NewFolder()).filePath(u"pvx.sqlite"_s);
    joined.setStandardOutputFile(by_hand);
    // "-p" writes the members to standard output, and "-F" selects only the database's parts, so
    // the output file is the parts joined in order; its SHA-256 must equal the manifest's.
    joined.start(cabextract, {u"-q"_s, u"-p"_s, u"-F"_s, u"pvx.sqlite*"_s, backup.path});
    QVERIFY(joined.waitForFinished());
    QCOMPARE(joined.exitCode(), 0);
    QCOMPARE(QCryptographicHash::hash(ReadAll(by_hand), QCryptographicHash::Sha256), backup.manifest.sha256);

    // Restored whole.
    current.link().Exec(u"delete from doc where id = 7"_s);
    RestoreBackup(backup.path, current.settings, current.hooks());
    QCOMPARE(Dump(current.link()), before);

    // A later cabinet is no backup of its own, and without its last cabinet the backup is refused.
    QVERIFY_THROWS_EXCEPTION(
        xError, RestoreBackup(QDir(folder).filePath(files[1]), current.settings, current.hooks()));
    QVERIFY(QFile::remove(QDir(folder).filePath(files.last())));
    // Without its last file the set is listed as incomplete.
    QVERIFY(!ListBackupFiles(folder).value(0).complete);
    current.link().Exec(u"delete from doc where id = 8"_s);
    const QStringList changed = Dump(current.link());
    try {
        RestoreBackup(backup.path, current.settings, current.hooks());
        QFAIL("an incomplete set was restored");
    } catch (const xError &e) {
        // The message says the set is incomplete and names the missing file, and the database
        // keeps the change made before the attempt.
        QVERIFY2(e.message().contains(u"incomplete"_s) && e.message().contains(files.last()),
                 qPrintable(e.message()));
    }
    QCOMPARE(Dump(current.link()), changed);
}

void tst_backup_restore::backupThatDoesNotReadBackIsDeleted()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    Fill(current.link());
    const QString folder = NewFolder();
    // The written cabinet is damaged (its last block) before it is read back.
    xJobControl job([&](const xJobProgress &p) {
        // Acts only once, on the first progress of the reading-back stage, after every file has
        // been written and before any is read.
        if (p.stage != "Checking the backup"_L1 || p.done != 0)
            return;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(QDir(folder).filePath(name));
            // Flips the third byte from the end of each written file, damaging the last block as
            // in the "damaged block" case.
            if (f.open(QIODevice::ReadWrite) && f.seek(f.size() - 3))
                f.putChar('\x5a');
        }
    });
    try {
        CreateBackup(current.settings, folder, &job);
        QFAIL("a damaged backup was reported written");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(u"does not read back"_s) && e.message().contains(u"checksum"_s),
                 qPrintable(e.message()));
    }
    // A backup that does not read back is deleted completely, so the folder is empty.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(current.db.IsOpen());
}

void tst_backup_restore::fullDiskLeavesNothing()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    OpenDb current(source);
    Fill(current.link());
    const QStringList before = Dump(current.link());
    const QString folder = NewFolder();
    // Half the database's size: for a file of 1048576 bytes, no file may grow past 524288, so
    // neither a full copy of the database nor a cabinet holding it can be written.
    const qint64 size = QFileInfo(QDir(source.location).filePath(u"pvx.sqlite"_s)).size();
    QString message;
    {
        // No file may grow past half the database: the disk fills while the backup is written.
        FileSizeLimit limit(rlim_t(size / 2));
        try {
            CreateBackup(current.settings, folder);
        } catch (const xError &e) {
            message = e.message();
        }
    }
    // Where it failed and why: the copy of the database ("disk I/O error (... free there)"), or the cabinet
    // ("File too large", as a full disk says "No space left on device").
    QVERIFY2(message.contains(u"free there"_s) || message.contains(u"too large"_s), qPrintable(message));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(current.db.IsOpen());
    QCOMPARE(Dump(current.link()), before);
}

void tst_backup_restore::damagedDatabaseIsNotBackedUp()
{
    const TestSource source = NewLocal();
    CreateDatabase(source.location, DataSourceType::Local);
    {
        // The scope closes the database before its file is overwritten below.
        OpenDb current(source);
        Fill(current.link());
    }
    // A page of the tables overwritten: the file opens, its integrity check fails. The restore would refuse
    // such a backup, so none is made.
    {
        QFile f(QDir(source.location).filePath(u"pvx.sqlite"_s));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // 2000 bytes of 0x55 from offset 12388 (3 × 4096 + 100) to 14387.
        QVERIFY(f.seek(3 * 4096 + 100));
        f.write(QByteArray(2000, '\x55'));
    }
    const QString folder = NewFolder();
    try {
        // The backup opens the database from its settings itself; nothing else has it open here.
        CreateBackup(SettingsOf(source), folder);
        QFAIL("a damaged database was backed up");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(u"damaged"_s), qPrintable(e.message()));
    }
    // The check fails before anything is written into the backup folder.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(tst_backup_restore)
#include "tst_backup_restore.moc"
