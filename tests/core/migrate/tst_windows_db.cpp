// Tests of the conversion of the Windows program's database (dBASE tables at levels 7 and 4) into every data
// source, and of the restore of its backup cabinets: folders, entries, notes and references as they were,
// every document exported byte for byte as the file it came from, the dBASE files never written, what was
// left out counted, and damaged tables refused with the current database left as it was.
// needs: servers
#include "core/backup/backup.h"
#include "core/backup/backup_job.h"
#include "core/db/counters.h"
#include "core/db/doc_database.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/db/folder_passwords.h"
#include "core/migrate/windows_db.h"
#include "core/store/doc_export.h"
#include "core/store/icon_maker.h"
#include "support/db_test_util.h"
#include "support/folder_fixture.h"
#include "support/windows_db_fixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using fq_test::WindowsDatabase;
using fq_test::WindowsDocument;

namespace {

// Digest and time of every file in the folder: the conversion must leave them as they were.
QHash<QString, QByteArray> FolderState(const QString &dir)
{
    QHash<QString, QByteArray> state;
    QDirIterator it(dir, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        state.insert(it.fileName(),
                     QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) +
                         QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
    }
    return state;
}

// Everything a person left in the Windows program, checked in the database the settings name: folders with
// their parents and passwords, each folder's entries, notes, stored contents and the exported files.
void CheckConverted(const xDbSettings &target, const WindowsDatabase &w, int level, const QString &export_dir)
{
    xDbSettings s = target;
    xDocDatabase db;
    db.OpenDatabase(s);
    const QVector<xFolderRow> folders = LoadFolderRows(db);
    QCOMPARE(folders.size(), w.folders.size());
    for (const fq_test::WindowsFolder &f : w.folders) {
        bool found = false;
        for (const xFolderRow &row : folders) {
            if (row.id != f.id)
                continue;
            found = true;
            QCOMPARE(row.name, f.name);
            QCOMPARE(row.parent, f.parent <= 0 ? kRootFolderId : f.parent);
            QCOMPARE(row.access, f.access);
        }
        QVERIFY2(found, qPrintable(f.name));
    }
    for (const WindowsDocument &d : w.documents) {
        for (int folder : d.folders) {
            bool listed = false;
            for (const xDocListRow &row : ListFolderDocuments(db, folder)) {
                if (row.doc_id != d.id)
                    continue;
                listed = true;
                QCOMPARE(row.name, d.name);
                // Level 4 keeps dates only; MariaDB's TIMESTAMP keeps whole seconds.
                QDateTime created = level == 7 ? d.created : QDateTime(d.created.date(), QTime(0, 0));
                if (target.db_type == DataSourceType::Server && target.ado_conn_str.contains(u"MySQL"_s))
                    created = created.addMSecs(-created.time().msec());
                QCOMPARE(row.created, created);
                QCOMPARE(row.size, qint64(d.stored.size()));
            }
            QVERIFY2(listed, qPrintable(u"%1 in folder %2"_s.arg(d.name).arg(folder)));
        }
        QCOMPARE(ReadDocumentNotes(db, d.id), d.notes);
        const std::optional<xStoredDocument> stored = ReadStoredDocument(*db.Link(), d.id);
        QVERIFY(stored);
        QCOMPARE(stored->class_name, d.class_name);
        QCOMPARE(stored->compressed, d.compressed);
        QVERIFY2(stored->stored == d.stored, qPrintable(d.name));
    }
    QVERIFY(!DocumentExists(db, 6)); // deleted in the Windows program
    QCOMPARE(CountReferences(db, 2), 2);
    QCOMPARE(QueryValue(*db.Link(), u"select count(*) from doc_typs"_s).toInt(), kOriginalDocumentTypes);
    QCOMPARE(QueryValue(*db.Link(), u"select progid from fastdocs"_s).toString(), u"Word.Document"_s);
    QCOMPARE(QueryValue(*db.Link(), u"select exted_cmd from doc_typs where doc_ext = '.PDF'"_s).toString(),
             u"0"_s);
    // Images and PDFs get their own icons drawn, as after an import.
    QCOMPARE(IconsStillToDraw(*db.Link()), (QList<int>{1, 2, 5}));

    // Every document exports as the file it came from.
    xOleDocSaver saver(*db.ds_d_cont());
    for (const WindowsDocument &d : w.documents) {
        const QString out = QDir(export_dir).filePath(u"%1-%2"_s.arg(d.id).arg(d.export_name));
        QVERIFY2(ExportDocument(saver, d.id, out), qPrintable(d.name));
        QVERIFY2(fq_office::ReadFile(out) == fq_office::ReadFile(d.source), qPrintable(d.name));
    }
    // New identifiers follow the counters of the Windows program.
    QCOMPARE(NextDocumentId(*db.ds_cntrs()), w.documents_counter);
    db.CloseDatabase();
}

bool HaveGcab()
{
    return !QStandardPaths::findExecutable(u"gcab"_s).isEmpty();
}

// A backup cabinet of the Windows program holding the files of dir (MSZIP: no tool here writes LZX; the
// restore reads every member through libmspack whatever its compression).
QString WriteCabinet(const QString &dir, const QString &cabinet)
{
    QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(u"gcab"_s, QStringList{u"-c"_s, u"-z"_s, cabinet} + files);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("gcab: %s", p.readAllStandardError().constData());
    return cabinet;
}

} // namespace

class TestWindowsDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsIntoEverySource_data();
    void convertsIntoEverySource();
    void restoresWindowsCabinet_data();
    void restoresWindowsCabinet();
    void countsWhatWasLeftOut();
    void refusesDamagedTables_data();
    void refusesDamagedTables();

private:
    QTemporaryDir scratch_;
};

void TestWindowsDb::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(scratch_.isValid());
}

void TestWindowsDb::convertsIntoEverySource_data()
{
    QTest::addColumn<TestSource>("source");
    QTest::addColumn<int>("level");
    for (const TestSource &s : AllTestSources(scratch_.path())) {
        QTest::newRow(qPrintable(s.name + u" level 7"_s)) << s << 7;
        if (s.name == "sqlite"_L1 || s.name == "postgresql"_L1)
            QTest::newRow(qPrintable(s.name + u" level 4"_s)) << s << 4;
    }
}

void TestWindowsDb::convertsIntoEverySource()
{
    QFETCH(TestSource, source);
    QFETCH(int, level);
    QVERIFY2(source.error.isEmpty(), qPrintable(source.error));
    QTemporaryDir work;
    const QString files = work.filePath(u"files"_s), tables = work.filePath(u"tables"_s);
    QDir().mkpath(files);
    QDir().mkpath(tables);
    const WindowsDatabase w = fq_test::WindowsDatabaseContents(files);
    fq_test::WriteWindowsDatabase(tables, w, level);
    QVERIFY(HoldsWindowsDatabase(tables));
    const QHash<QString, QByteArray> before = FolderState(tables);

    // The target holds a database already: it is replaced.
    CreateDatabase(source.location, source.db_type);
    xJobControl job;
    const xConversionReport report = MigrateWindowsDatabase(tables, SettingsOfSource(source), {}, &job);
    QCOMPARE(report.documents, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(report.pictures, QList<int>{2});
    QCOMPARE(report.Deleted(), 4); // a folder, a document, its entry and its reference
    QCOMPARE(report.Skipped(), 0);
    QVERIFY2(report.Summary().contains(u"doc_refs: 5 copied, 1 deleted in the Windows program left out"_s),
             qPrintable(report.Summary()));
    QCOMPARE(FolderState(tables), before);

    CheckConverted(SettingsOfSource(source), w, level, work.path());
}

void TestWindowsDb::restoresWindowsCabinet_data()
{
    QTest::addColumn<TestSource>("source");
    for (const TestSource &s : AllTestSources(scratch_.path()))
        if (s.name != "mariadb"_L1)
            QTest::newRow(qPrintable(s.name)) << s;
}

void TestWindowsDb::restoresWindowsCabinet()
{
    QFETCH(TestSource, source);
    QVERIFY2(source.error.isEmpty(), qPrintable(source.error));
    FQ_REQUIRE_SERVICE(HaveGcab(), "gcab");
    QTemporaryDir work;
    const QString files = work.filePath(u"files"_s), tables = work.filePath(u"tables"_s);
    QDir().mkpath(files);
    QDir().mkpath(tables);
    const WindowsDatabase w = fq_test::WindowsDatabaseContents(files);
    fq_test::WriteWindowsDatabase(tables, w, 7);
    const QString cabinet = WriteCabinet(tables, work.filePath(u"pvx_db20050131140509.cab"_s));
    QVERIFY(QFileInfo::exists(cabinet));

    CreateDatabase(source.location, source.db_type);
    bool reopened = false;
    xRestoreHooks hooks;
    hooks.reopen_database = [&] { reopened = true; };
    xConversionReport converted;
    const xBackupManifest m = RestoreBackup(cabinet, SettingsOfSource(source), hooks, nullptr, &converted);
    QVERIFY(reopened);
    QCOMPARE(m.documents, 5);
    QCOMPARE(m.folders, 3);
    QCOMPARE(converted.documents.size(), 5);
    CheckConverted(SettingsOfSource(source), w, 7, work.path());
}

void TestWindowsDb::countsWhatWasLeftOut()
{
    QTemporaryDir work;
    const QString tables = work.filePath(u"tables"_s), target = work.filePath(u"db"_s);
    QDir().mkpath(tables);
    QDir().mkpath(target);
    WindowsDatabase w = fq_test::WindowsDatabaseContents(work.path());
    w.documents_counter = 2; // lower than the documents there are
    fq_test::WriteWindowsDatabase(tables, w, 7);
    // A second entry for document 1, a reference without its document, an extra column, an old name.
    fq_test::DbfSpec refs;
    refs.language_driver = 0xC9;
    refs.code_page = "windows-1251";
    refs.columns = {
        {"FOLDER_ID", 'I'}, {"DOC_ID", 'I'}, {"DOC_NAME", 'C', 80}, {"SIZE", 'I'}, {"COLOUR", 'C', 8}};
    refs.records = {{{1, 1, u"Letter"_s, 77, u"red"_s}},
                    {{1, 1, u"Again"_s, 1, u"blue"_s}},
                    {{1, QVariant(), u"x"_s, 1, u""_s}}};
    fq_test::WriteDbf(QDir(tables).filePath(u"DOC_REFS.DBF"_s), refs);
    QFile::remove(QDir(tables).filePath(u"DOC_TYPS.DBF"_s));

    xDbSettings s;
    s.db_path = target;
    const xConversionReport report = MigrateWindowsDatabase(tables, s);
    const QString summary = report.Summary();
    QCOMPARE(report.Skipped(), 2);
    QVERIFY2(summary.contains(u"doc_refs: 1 row(s) without doc_id were left out"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"doc_refs: 1 row(s) repeating the doc_id of an earlier row were left out"_s),
             qPrintable(summary));
    QVERIFY2(summary.contains(u"The column COLOUR of doc_refs.dbf has no place here"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"The document counter was raised to 6"_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"the default document types were added"_s), qPrintable(summary));

    xDocDatabase db;
    db.OpenDatabase(s);
    QCOMPARE(ListFolderDocuments(db, 1).first().size, 77); // SIZE is the older name of doc_size
    QCOMPARE(NextDocumentId(*db.ds_cntrs()), 6);
    QCOMPARE(QueryValue(*db.Link(), u"select count(*) from doc_typs"_s).toInt(),
             int(DefaultDocumentTypes().size()));
}

void TestWindowsDb::refusesDamagedTables_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::newRow("doc.dbf cut short") << u"cut"_s << u"DOC.DBF\" is damaged: it is cut short"_s;
    QTest::newRow("a BLOB claiming more than the file") << u"blob"_s << u"runs past the end of the file"_s;
    QTest::newRow("no doc.dbf") << u"missing"_s << u"it has no doc.dbf"_s;
    QTest::newRow("a cabinet whose table is damaged") << u"cabinet"_s << u"it is cut short"_s;
}

void TestWindowsDb::refusesDamagedTables()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QTemporaryDir work;
    const QString tables = work.filePath(u"tables"_s), target = work.filePath(u"db"_s);
    QDir().mkpath(tables);
    const WindowsDatabase w = fq_test::WindowsDatabaseContents(work.path());
    fq_test::WriteWindowsDatabase(tables, w, 7);
    const QString doc = QDir(tables).filePath(u"DOC.DBF"_s);
    if (damage == "cut"_L1 || damage == "cabinet"_L1) {
        QFile f(doc);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() - 40));
    } else if (damage == "blob"_L1) {
        QFile f(QDir(tables).filePath(u"DOC.DBT"_s));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(1024 + 4));
        f.write(QByteArray("\xff\xff\xff\x0f", 4));
    } else {
        QFile::remove(doc);
    }

    // The current database, with a document of its own, stays as it was.
    CreateDatabase(target, DataSourceType::Local);
    {
        auto link = xDbLink::LocalPrivate(target);
        link->Exec(u"insert into doc_refs (doc_id, folder_id, doc_name) values (?, ?, ?)"_s,
                   {41, 1, u"Mine"_s});
    }
    const QByteArray before = fq_office::ReadFile(QDir(target).filePath(u"pvx.sqlite"_s));
    xDbSettings s;
    s.db_path = target;
    try {
        if (damage == "cabinet"_L1) {
            FQ_REQUIRE_SERVICE(HaveGcab(), "gcab");
            RestoreBackup(WriteCabinet(tables, work.filePath(u"pvx_db20240101000000.cab"_s)), s);
        } else {
            MigrateWindowsDatabase(tables, s);
        }
        QFAIL("the damaged database was converted");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(fq_office::ReadFile(QDir(target).filePath(u"pvx.sqlite"_s)), before);
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"pvx.sqlite"_s});
}

QTEST_GUILESS_MAIN(TestWindowsDb)
#include "tst_windows_db.moc"
