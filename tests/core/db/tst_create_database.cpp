// Tests of CreateDatabase: the statements per provider kind as text, and new databases made on
// SQLite, PostgreSQL and MariaDB; the default document types an older database is given on request.
// needs: servers
#include "core/db/connection.h"
#include "core/db/schema_meta.h"
#include "support/db_test_util.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The text tests check CreateDatabaseScript per provider code without any database; the
// _data-driven tests build real databases for each source row from AddTestSourceRows under
// scratch_.
class tst_create_database : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void statementsAsText_data();
    void statementsAsText();
    void sqlServerPrimaryKeys();
    void insertedTypesForAccessAndMySql();
    void defaultTypes();

    void newDatabase_data() { AddTestSourceRows(scratch_.path()); }
    void newDatabase();
    void missingTypesAdded_data() { AddTestSourceRows(scratch_.path()); }
    void missingTypesAdded();
};

// Each row gives a provider code, a table name and the exact create statement expected: table and
// column case, binary column types, not null on key columns and MySQL's inline primary key and
// character set differ by code, and code 42 gets the same generic form as 99.
void tst_create_database::statementsAsText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");
    QTest::newRow("local fastdocs")
        << 0 << u"FASTDOCS"_s
        << u"create table FASTDOCS (NAME VARCHAR(40), PROGID VARCHAR(40), ICON BLOB(1,2))"_s;
    QTest::newRow("local folders")
        << 0 << u"folders"_s
        << u"create table folders (f_name VARCHAR(50), f_id INTEGER, f_parent INTEGER, "
           "f_access VARCHAR(32))"_s;
    QTest::newRow("access doc_refs") << 2 << u"DOC_REFS"_s
                                     << u"create table DOC_REFS (FOLDER_ID INTEGER, DOC_ID INTEGER, DOC_NAME "
                                        u"VARCHAR(80), DOC_TYPE VARCHAR(30), "
                                        "NOTES VARBINARY, D_CREATED TIMESTAMP, D_MODIFIED TIMESTAMP, L_ICON "
                                        "LONGBINARY, S_ICON LONGBINARY, "
                                        "COMPRESSED INTEGER, DOC_SIZE INTEGER, PRINTABLE INTEGER)"_s;
    QTest::newRow("sql server doc")
        << 3 << u"DOC"_s
        << u"create table DOC (NAME VARCHAR(40), ID INTEGER not null, DOCUMENT IMAGE, "
           "DOC_TYPE VARCHAR(40), COMPRESSED INTEGER)"_s;
    QTest::newRow("oracle doc_refs")
        << 4 << u"doc_refs"_s
        << u"create table doc_refs (folder_id INTEGER, doc_id INTEGER not null, doc_name VARCHAR(80), "
           u"doc_type "
           "VARCHAR(30), notes RAW(2000), d_created DATE, d_modified DATE, l_icon LONG RAW, s_icon BLOB, "
           "compressed INTEGER, doc_size INTEGER, printable INTEGER)"_s;
    QTest::newRow("oracle folders")
        << 4 << u"folders"_s
        << u"create table folders (f_name VARCHAR(30), f_id INTEGER not null, f_parent "
           "INTEGER, f_access VARCHAR(32))"_s;
    QTest::newRow("mysql doc")
        << 5 << u"doc"_s
        << u"create table doc (name VARCHAR(40), id INTEGER not null, document LONGBLOB, "
           "doc_type VARCHAR(40), compressed INTEGER, primary key (id)) CHARACTER SET utf8mb4"_s;
    QTest::newRow("other doc_typs")
        << 99 << u"doc_typs"_s
        << u"create table doc_typs (doc_ext VARCHAR(6), doc_type INTEGER, type_name "
           "VARCHAR(40) not null, progid VARCHAR(40) not null, use_exted INTEGER, "
           "exted_cmd VARCHAR(200))"_s;
    QTest::newRow("unknown kind is 99")
        << 42 << u"fastdocs"_s
        << u"create table fastdocs (name VARCHAR(40), progid VARCHAR(40), icon BLOB)"_s;
    QTest::newRow("postgresql doc_refs")
        << int(kProviderPostgreSQL) << u"doc_refs"_s
        << u"create table doc_refs (folder_id INTEGER, doc_id INTEGER not null, doc_name VARCHAR(80), "
           u"doc_type "
           "VARCHAR(30), notes bytea, d_created TIMESTAMP, d_modified TIMESTAMP, l_icon bytea, s_icon bytea, "
           "compressed INTEGER, doc_size INTEGER, printable INTEGER)"_s;
}

void tst_create_database::statementsAsText()
{
    QFETCH(int, kind);
    QFETCH(QString, table);
    QFETCH(QString, expected);
    // The prefix ends in " (" so that, for table doc, the doc_refs and doc_typs statements do not
    // match; exactly one statement must match and equal the expected text.
    const xCreateScript s = CreateDatabaseScript(kind);
    QStringList found;
    for (const QString &st : s.statements)
        if (st.startsWith(u"create table "_s + table + u" ("_s))
            found.append(st);
    QCOMPARE(found, QStringList{expected});
    // Seven drops, one for each of the seven tables newDatabase lists.
    QCOMPARE(s.drops.size(), 7);
}

// SQL Server adds its keys with separate alter table statements, one for each table but doc, with
// referenc keyed on two columns; MySQL puts its key in the create statement instead, so it has no
// alter table at all.
void tst_create_database::sqlServerPrimaryKeys()
{
    const xCreateScript s = CreateDatabaseScript(kProviderSqlServer);
    QStringList keys;
    for (const QString &st : s.statements)
        if (st.contains(u"primary key"_s))
            keys.append(st);
    QCOMPARE(keys, (QStringList{u"alter table folders add primary key (f_id)"_s,
                                u"alter table fastdocs add primary key (progid)"_s,
                                u"alter table doc_refs add primary key (doc_id)"_s,
                                u"alter table counters add primary key (cntr_name)"_s,
                                u"alter table doc_typs add primary key (type_name)"_s,
                                u"alter table referenc add primary key (folder_id, doc_id)"_s}));
    QCOMPARE(s.drops.first(), u"drop table FOLDERS"_s);
    QCOMPARE(s.drops.last(), u"drop table DOC_TYPS"_s);
    // Tables, six indexes, two counter rows, then the keys; the types are appended afterwards.
    QCOMPARE(s.statements.size(), 7 + 6 + 2 + 6);
    // append_types with no type_inserts means the default types are written after the script runs,
    // not as part of it.
    QVERIFY(s.append_types);
    QVERIFY(s.type_inserts.isEmpty());
    QVERIFY(CreateDatabaseScript(kProviderMySQL).statements.filter(u"alter table"_s).isEmpty());
}

// Access and MySQL carry one insert per default type inside the script; the fourth, at index 3, is
// the .PPT row with use_exted 0 and exted_cmd '0'.
void tst_create_database::insertedTypesForAccessAndMySql()
{
    for (int kind : {int(kProviderAccess), int(kProviderMySQL)}) {
        const xCreateScript s = CreateDatabaseScript(kind);
        QVERIFY(!s.append_types);
        QCOMPARE(s.type_inserts.size(), DefaultDocumentTypes().size());
        QCOMPARE(s.type_inserts.at(3),
                 u"INSERT INTO doc_typs (doc_ext,doc_type,type_name,progid,use_exted,exted_cmd) "
                 "VALUES ('.PPT',1,'PowerPoint Presentation','PowerPont.Show',0,'0')"_s);
    }
}

void tst_create_database::defaultTypes()
{
    // The list holds the fifteen original types and ten more; index 7 is a Pdf and index 14 the
    // last original.
    const auto &types = DefaultDocumentTypes();
    // The fifteen of the original first, then the formats of a Linux desktop.
    QCOMPARE(kOriginalDocumentTypes, 15);
    QCOMPARE(types.size(), 25);
    QCOMPARE(types.first().ext, u".WRI"_s);
    QCOMPARE(types.at(7).type, DocumentKind::Pdf);
    QCOMPARE(types.at(kOriginalDocumentTypes - 1).type_name, u"TIFF Images"_s);
    QStringList added;
    QSet<QString> names;
    for (const xDefaultDocType &t : types) {
        names.insert(t.type_name);
        // Entries past the originals are picked by address against the element at index 15, which
        // holds because the loop walks the same container at() indexes, and the size check caps
        // them at ten; DocumentKindCode gives the integer stored in doc_type, so .DOCX becomes
        // ".DOCX=1".
        if (added.size() < types.size() - kOriginalDocumentTypes && &t >= &types.at(kOriginalDocumentTypes))
            added.append(t.ext + u'=' + QString::number(DocumentKindCode(t.type)));
    }
    QCOMPARE(added, (QStringList{u".DOCX=1"_s, u".XLSX=1"_s, u".PPTX=1"_s, u".ODT=1"_s, u".ODS=1"_s,
                                 u".ODP=1"_s, u".RTF=1"_s, u".TXT=1"_s, u".JPEG=2"_s, u".TIFF=2"_s}));
    // SQL Server keys the table by type name: every name is another.
    QCOMPARE(names.size(), types.size());
    // These limits are the column widths of doc_typs: doc_ext VARCHAR(6), type_name and progid
    // VARCHAR(40).
    for (const xDefaultDocType &t : types)
        QVERIFY(t.ext.size() <= 6 && t.type_name.size() <= 40 && t.progid.size() <= 40);
}

// Builds a database on each source and checks its seven tables, seven indexes, the two counter
// rows and the default types, then that building again empties it.
void tst_create_database::newDatabase()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    auto link = PrivateLink(source);

    QStringList tables;
    bool icon_work = false;   // the note of icons still to be drawn (tst_icon_maker)
    bool schema_meta = false; // the version of the program's additions (tst_schema_meta)
    // Names are lowered before comparing, since the script for some provider codes spells them in
    // upper case; tables that other tests cover are set aside.
    for (const QString &t : link->Db().tables())
        if (t.compare(u"doc_icon_work"_s, Qt::CaseInsensitive) == 0)
            icon_work = true;
        else if (t.compare(u"schema_meta"_s, Qt::CaseInsensitive) == 0)
            schema_meta = true;
        else if (!t.startsWith(u"doc_text"_s,
                               Qt::CaseInsensitive)) // the search's own tables (tst_search_index)
            tables.append(t.toLower());
    tables.sort();
    QVERIFY(icon_work);
    QVERIFY(schema_meta);
    // A new database is stamped with the current schema version.
    QCOMPARE(SchemaVersion(*link), CurrentSchemaVersion());
    QCOMPARE(tables, (QStringList{u"counters"_s, u"doc"_s, u"doc_refs"_s, u"doc_typs"_s, u"fastdocs"_s,
                                  u"folders"_s, u"referenc"_s}));

    QStringList indexes;
    // Each engine lists indexes in its own catalogue; primary key indexes are left out, named
    // *_pkey in PostgreSQL and PRIMARY in MariaDB, where statistics has a row per indexed column
    // and so needs distinct.
    switch (link->engine()) {
    case xDbLink::Engine::SQLite:
        indexes = QueryColumn(*link, u"select name from sqlite_master where type = 'index'"_s);
        break;
    case xDbLink::Engine::PostgreSQL:
        indexes = QueryColumn(*link, u"select indexname from pg_indexes where schemaname = 'public' and "
                                     "indexname not like '%_pkey'"_s);
        break;
    default:
        indexes = QueryColumn(*link, u"select distinct index_name from information_schema.statistics where "
                                     "table_schema = database() and index_name <> 'PRIMARY'"_s);
    }
    for (QString &i : indexes)
        i = i.toLower();
    indexes.removeIf([](const QString &i) { return i.contains(u"doc_text"_s); }); // the search's own
    indexes.sort();
    // The six of every database, and the document list's own (EnsureListingIndex).
    QCOMPARE(indexes, (QStringList{u"ddoc_id"_s, u"ddoc_list"_s, u"dfolder_id"_s, u"did"_s, u"ff_id"_s,
                                   u"rdoc_id"_s, u"rfolder_id"_s}));

    // Both counters start at 1, the first identifier NextFolderId and NextDocumentId hand out in
    // tst_counters.
    QSqlQuery c = link->Exec(u"select cntr_name, cntr_value from counters"_s);
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toString(), u"folders_counter"_s);
    QCOMPARE(c.value(1).toInt(), 1);
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toString(), u"documents_counter"_s);
    QCOMPARE(c.value(1).toInt(), 1);
    QVERIFY(!c.next());
    // finish frees the result set before the next statement runs on this link.
    c.finish();

    QSqlQuery t =
        link->Exec(u"select doc_ext, doc_type, type_name, progid, use_exted, exted_cmd from doc_typs"_s);
    // Rows are matched to DefaultDocumentTypes by position; the count check after the loop catches
    // rows that are missing.
    int n = 0;
    while (t.next()) {
        const xDefaultDocType &want = DefaultDocumentTypes().at(n++);
        QCOMPARE(t.value(0).toString(), want.ext);
        QCOMPARE(t.value(1).toInt(), DocumentKindCode(want.type));
        QCOMPARE(t.value(2).toString(), want.type_name);
        QCOMPARE(t.value(3).toString(), want.progid);
        QCOMPARE(t.value(4).toInt(), 0);
        QCOMPARE(t.value(5).toString(), u"0"_s);
    }
    t.finish();
    QCOMPARE(n, int(DefaultDocumentTypes().size()));
    QCOMPARE(QueryValue(*link, u"select progid from doc_typs where doc_ext = '.PPT'"_s).toString(),
             u"PowerPont.Show"_s);

    // The folder password column exists; creating again replaces the database.
    link->Exec(u"insert into folders (f_name, f_id, f_parent, f_access) values ('a', 1, 0, 'x')"_s);
    // The link is released first so it is not open on the database being replaced.
    link.reset();
    CreateDatabase(source.location, source.db_type);
    link = PrivateLink(source);
    // After the rebuild the inserted folder is gone while the default types and both counter rows
    // are back.
    QCOMPARE(QueryValue(*link, u"select count(*) from folders"_s).toInt(), 0);
    QCOMPARE(QueryValue(*link, u"select count(*) from doc_typs"_s).toInt(),
             int(DefaultDocumentTypes().size()));
    QCOMPARE(QueryValue(*link, u"select count(*) from counters"_s).toInt(), 2);
}

// MissingDocumentTypes reports the default types whose extension the table lacks, in the default
// order, and AddDocumentTypes inserts the ones it is passed.
void tst_create_database::missingTypesAdded()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    auto link = PrivateLink(source);
    // A fresh database already holds every default type.
    QVERIFY(MissingDocumentTypes(*link).isEmpty());

    // A database of the original types, where the user named one of their own ".TXT" already.
    link->Exec(u"delete from doc_typs where doc_ext in ('.DOCX', '.XLSX', '.PPTX', '.ODT', '.ODS', '.ODP', "
               u"'.RTF', '.TXT', '.JPEG', '.TIFF')"_s);
    link->Exec(u"insert into doc_typs (doc_ext, doc_type, type_name, progid, use_exted, exted_cmd) "
               u"values ('.txt', 1, 'My notes', 'Package', 0, '0')"_s);
    // The user's '.txt' counts as '.TXT' already there, so .TXT is not reported while the nine
    // other deleted types are.
    QStringList missing;
    for (const xDefaultDocType &t : MissingDocumentTypes(*link))
        missing.append(t.ext);
    QCOMPARE(missing, (QStringList{u".DOCX"_s, u".XLSX"_s, u".PPTX"_s, u".ODT"_s, u".ODS"_s, u".ODP"_s,
                                   u".RTF"_s, u".JPEG"_s, u".TIFF"_s}));

    AddDocumentTypes(*link, MissingDocumentTypes(*link));
    QVERIFY(MissingDocumentTypes(*link).isEmpty());
    // Count traced: 25 defaults less the ten deleted, plus the user's row, is 16; adding the nine
    // missing gives 25.
    QCOMPARE(QueryValue(*link, u"select count(*) from doc_typs"_s).toInt(),
             int(DefaultDocumentTypes().size()));
    QCOMPARE(QueryValue(*link, u"select progid from doc_typs where doc_ext = '.ODS'"_s).toString(),
             u"LibreOffice.CalcDocument.1"_s);
    // The user's own row is kept, not replaced by the default .TXT type.
    QCOMPARE(QueryValue(*link, u"select type_name from doc_typs where doc_ext = '.txt'"_s).toString(),
             u"My notes"_s);
}

QTEST_GUILESS_MAIN(tst_create_database)
#include "tst_create_database.moc"
