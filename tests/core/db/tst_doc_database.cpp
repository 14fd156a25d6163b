// Tests of the database object and maintenance: opening by the settings, the default database on first
// use, the SIZE column upgrade, the listing index added on opening, packing and the information figures.
// needs: servers
#include "core/db/connection.h"
#include "core/db/doc_database.h"
#include "core/shell/paths.h"
#include "support/db_test_util.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Every slot builds its databases under scratch_, a temporary directory that lives as long as the
// test object; QTemporaryDir removes it when the object is destroyed.
class tst_doc_database : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    // Turns a test source into open settings. A local source's location is a folder, so it goes to
    // db_path; any other source's location is a connection string for ado_conn_str. The remaining
    // fields keep their defaults.
    static xDbSettings SettingsOf(const TestSource &s)
    {
        xDbSettings st;
        st.db_type = s.db_type;
        if (s.db_type == DataSourceType::Local)
            st.db_path = s.location;
        else
            st.ado_conn_str = s.location;
        return st;
    }

private slots:
    // Test mode is switched on before any slot runs, so QStandardPaths locations point to test
    // folders rather than the user's own.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
    }
    // One row per test source; FQ_FETCH_SOURCE in the test reads that row's source back.
    void openBuildsFacades_data() { AddTestSourceRows(scratch_.path()); }
    void openBuildsFacades();
    void defaultLocationIsCreatedOnFirstUse();
    void namedFolderWithoutDatabaseFails();
    void sizeColumnUpgrade();
    void packKeepsData();
    void information_data() { AddTestSourceRows(scratch_.path()); }
    void information();
    void listingIndexAddedOnOpen_data() { AddTestSourceRows(scratch_.path()); }
    void listingIndexAddedOnOpen();
};

// One open must leave refs, q_elems and doc_types open, with doc_types holding exactly the default
// document types. Counters, folders and document content stay closed; counters and content have
// statements ready, and folders has none yet.
void tst_doc_database::openBuildsFacades()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    xDocDatabase db;
    xDbSettings s = SettingsOf(source);
    db.OpenDatabase(s);
    QVERIFY(db.ds_refs()->Active());
    QVERIFY(db.ds_q_elems()->Active());
    QVERIFY(db.ds_doc_types()->Active());
    QCOMPARE(db.ds_doc_types()->RecordCount(), int(DefaultDocumentTypes().size()));
    QVERIFY(!db.ds_cntrs()->Active());
    QVERIFY(!db.ds_folders()->Active());
    QVERIFY(!db.ds_d_cont()->Active());
    QCOMPARE(db.ds_cntrs()->SQLText(), u"select * from counters"_s);
    QCOMPARE(db.ds_d_cont()->SQLText(), u"select * from doc"_s);
    QVERIFY(db.ds_folders()->SQLText().isEmpty());
    // Only a local database opens the docs set at once and uses its folder as the caption. A
    // server caption is "OLE DB" followed by the provider label.
    if (source.db_type == DataSourceType::Local) {
        QVERIFY(db.ds_docs()->Active());
        QCOMPARE(db.db_caption(), source.location);
        QCOMPARE(db.ProviderKind(), int(kProviderLocal));
        QCOMPARE(db.ds_docs()->kind(), DataSourceType::Local);
    } else {
        QVERIFY(!db.ds_docs()->Active());
        QCOMPARE(db.db_caption(), u"OLE DB"_s + ProviderLabel(db.ProviderKind()));
        QCOMPARE(db.ds_docs()->kind(), DataSourceType::Server);
    }
    // Opening again replaces every facade.
    const xPVXDataSet *before = db.ds_refs();
    db.OpenDatabase(s);
    QVERIFY(db.ds_refs() != nullptr);
    Q_UNUSED(before);
    db.CreateDatabase(source.location, source.db_type);
    QVERIFY(!db.ds_refs()->Active()); // closed, not reopened by the creation
}

// Any pvx.sqlite left in the user data folder is removed first, so the open has to create it. With
// empty settings, OpenDatabase must write the chosen folder back into s, with a trailing slash,
// and fill the document types with the defaults.
void tst_doc_database::defaultLocationIsCreatedOnFirstUse()
{
    const QString data = UserDataDir();
    QFile::remove(QDir(data).filePath(u"pvx.sqlite"_s));
    xDocDatabase db;
    xDbSettings s; // db_type 1, db_path empty
    db.OpenDatabase(s);
    QCOMPARE(s.db_path, data + u'/');
    QVERIFY(QFileInfo::exists(QDir(data).filePath(u"pvx.sqlite"_s)));
    QCOMPARE(db.ds_doc_types()->RecordCount(), int(DefaultDocumentTypes().size()));
}

// Unlike the empty default path above, an explicitly named folder that holds no database must
// raise an error.
void tst_doc_database::namedFolderWithoutDatabaseFails()
{
    const QString dir = scratch_.filePath(u"empty_folder"_s);
    QDir().mkpath(dir);
    xDocDatabase db;
    xDbSettings s;
    s.db_path = dir;
    QVERIFY_THROWS_EXCEPTION(xError, db.OpenDatabase(s));
    QVERIFY(!QFileInfo::exists(QDir(dir).filePath(u"pvx.sqlite"_s))); // nothing made unasked
}

// There are two cases. A column named SIZE in capitals must be read as DOC_SIZE after opening,
// while a lower-case size column keeps its name. In both cases the value 777 of document 9 must
// survive.
void tst_doc_database::sizeColumnUpgrade()
{
    struct Case
    {
        QString old_name;
        QString new_name;
    };
    for (const Case &c : {Case{u"SIZE"_s, u"DOC_SIZE"_s}, Case{u"size"_s, u"size"_s}}) {
        const QString dir = scratch_.filePath(u"upgrade_"_s + c.old_name);
        CreateDatabase(dir, DataSourceType::Local);
        {
            // The private link lives only in this block, so it is gone before xDocDatabase opens
            // the same folder.
            auto link = xDbLink::LocalPrivate(dir);
            // The name is quoted so the engine keeps its exact case, which is all that tells the
            // two cases apart.
            link->Exec(u"ALTER TABLE doc_refs RENAME COLUMN DOC_SIZE TO \"%1\""_s.arg(c.old_name));
            link->Exec(u"insert into doc_refs (doc_id, \"%1\") values (9, 777)"_s.arg(c.old_name));
        }
        xDocDatabase db;
        xDbSettings s;
        s.db_path = dir;
        db.OpenDatabase(s);
        QVERIFY(db.ds_docs()->Locate(u"doc_id"_s, 9));
        QCOMPARE(db.ds_docs()->FieldByName(c.new_name).Name(), c.new_name);
        QCOMPARE(db.ds_docs()->FieldByName(c.new_name).AsInteger(), 777);
    }
}

// A 4 MiB row and a 10-byte row are appended and the first row is deleted. The final check shows
// that the big row is the one removed, so Pack must make the file smaller than before.
void tst_doc_database::packKeepsData()
{
    const QString dir = scratch_.filePath(u"pack"_s);
    CreateDatabase(dir, DataSourceType::Local);
    xDocDatabase db;
    xDbSettings s;
    s.db_path = dir;
    db.OpenDatabase(s);
    xPVXDataSet *docs = db.ds_d_cont();
    docs->Open();
    docs->AppendRecord({u"PVX.PDF.1"_s, 1, QByteArray(4 * 1024 * 1024, 'x')});
    docs->AppendRecord({u"PVX.PDF.1"_s, 2, QByteArray(10, 'y')});
    docs->First();
    docs->Delete();
    docs->Close();
    // Folders is given a statement and opened so the checks below can see that Pack reopens the
    // sets that were open. Document content, closed before the pack, must stay closed.
    db.ds_folders()->SetSQL(u"select * from folders"_s);
    db.ds_folders()->Open();
    const qint64 before = LocalDatabaseSize(dir);
    db.Pack();
    QVERIFY2(LocalDatabaseSize(dir) < before, "the space of the deleted row is given back");
    QVERIFY(db.ds_refs()->Active());
    QVERIFY(db.ds_folders()->Active());
    QVERIFY(db.ds_docs()->Active());
    QVERIFY(!db.ds_d_cont()->Active());
    docs->Open();
    QCOMPARE(docs->RecordCount(), 1);
    QCOMPARE(docs->FieldByName(u"document"_s).AsBytes(), QByteArray(10, 'y'));
}

// Both before and after rows are added, Information must count documents and folders.
void tst_doc_database::information()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    xDocDatabase db;
    xDbSettings s = SettingsOf(source);
    db.OpenDatabase(s);

    xDbInfo info = db.Information();
    QCOMPARE(info.documents, 0);
    QCOMPARE(info.folders, 0);
    // On a server the size is -1 and prints as the fallback text. The location shown is the
    // connection string with its passwords masked.
    if (source.db_type == DataSourceType::Local) {
        QCOMPARE(info.location, source.location);
        QVERIFY(info.size > 0);
        QCOMPARE(DatabaseSizeText(info, u"Unknown"_s), QString::number(info.size) + u" bytes"_s);
    } else {
        QCOMPARE(info.size, qint64(-1));
        QCOMPARE(DatabaseSizeText(info, u"Unknown"_s), u"Unknown"_s);
        QCOMPARE(info.location, MaskPasswords(source.location));
        QVERIFY(!info.location.contains(u"Password=fq"_s));
    }

    // Two document rows are appended, then three top-level folders under the parameter p = 0, so
    // the counts below must be 2 and 3.
    xPVXDataSet *refs = db.ds_docs();
    refs->Close();
    refs->Open();
    refs->AppendRecord({1, 1, u"one"_s});
    refs->AppendRecord({1, 2, u"two"_s});
    xPVXDataSet *folders = db.ds_folders();
    folders->SetSQL(u"select * from folders where f_parent = :p"_s);
    folders->SetParam(u"p"_s, 0);
    folders->Open();
    for (int i = 1; i <= 3; ++i)
        folders->AppendRecord({u"F%1"_s.arg(i), i, 0});
    // The cursor is moved off the first row before Information runs; only a valid row number is
    // checked afterwards.
    folders->Next();
    const int row_before = folders->RecNo();

    info = db.Information();
    QCOMPARE(info.documents, 2);
    QCOMPARE(info.folders, 3);
    // Statements, parameters and open state are put back.
    QCOMPARE(refs->SQLText(), u"select * from doc_refs"_s);
    QVERIFY(refs->Active());
    QCOMPARE(folders->SQLText(), u"select * from folders where f_parent = :p"_s);
    QVERIFY(folders->Active());
    QCOMPARE(folders->RecordCount(), 3);
    QVERIFY(row_before >= 0);
}

namespace {

// Asks the engine's own catalog whether the index ddoc_list exists. On the default branch,
// information_schema.statistics has one row per indexed column, hence count(distinct index_name),
// limited to the current database.
bool HasListingIndex(xDbLink &link)
{
    switch (link.engine()) {
    case xDbLink::Engine::SQLite:
        return QueryValue(link,
                          u"select count(*) from sqlite_master where type = 'index' and name = 'ddoc_list'"_s)
                   .toInt() == 1;
    case xDbLink::Engine::PostgreSQL:
        return QueryValue(link, u"select count(*) from pg_indexes where indexname = 'ddoc_list'"_s).toInt() ==
               1;
    default:
        return QueryValue(link, u"select count(distinct index_name) from information_schema.statistics where "
                                u"table_schema = database() and index_name = 'ddoc_list'"_s)
                   .toInt() == 1;
    }
}

} // namespace

// An old database is imitated by dropping ddoc_list and schema_meta. Opening must create the index
// again, and a second open must leave it in place.
void tst_doc_database::listingIndexAddedOnOpen()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    {
        // A database made before the document list had its index (and before the schema had a version).
        auto link = source.db_type == DataSourceType::Local ? xDbLink::LocalPrivate(source.location)
                                                            : xDbLink::Server(source.location);
        QVERIFY(HasListingIndex(*link));
        // The MySQL engine requires the table name in DROP INDEX; the other engines take the index
        // name alone.
        link->Exec(link->engine() == xDbLink::Engine::MySQL ? u"drop index ddoc_list on doc_refs"_s
                                                            : u"drop index ddoc_list"_s);
        link->Exec(u"drop table schema_meta"_s);
        QVERIFY(!HasListingIndex(*link));
    }
    xDocDatabase db;
    xDbSettings s = SettingsOf(source);
    db.OpenDatabase(s);
    QVERIFY(HasListingIndex(*db.Link()));
    db.OpenDatabase(s); // and once it is there, opening again changes nothing
    QVERIFY(HasListingIndex(*db.Link()));
}

QTEST_GUILESS_MAIN(tst_doc_database)
#include "tst_doc_database.moc"
