// Tests of the schema version and its migrations on every engine: a database of an older program (no
// schema_meta) gets what it lacks and keeps what it has, the migrations run once, and a step the engine
// refuses is rolled back, leaves the database usable and is done at a later opening.
// needs: servers
#include "core/db/catalog.h"
#include "core/db/doc_database.h"
#include "core/db/icon_work_table.h"
#include "core/db/schema_meta.h"
#include "core/db/text_table.h"
#include "support/db_test_util.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_schema_meta : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    static xDbSettings SettingsOf(const TestSource &s)
    {
        xDbSettings st;
        st.db_type = s.db_type;
        (s.db_type == DataSourceType::Local ? st.db_path : st.ado_conn_str) = s.location;
        return st;
    }

    // Opens the database as the program does (which migrates it) and closes it again.
    static void OpenOnce(const TestSource &s)
    {
        xDocDatabase db;
        xDbSettings settings = SettingsOf(s);
        db.OpenDatabase(settings);
    }

    static bool HasListingIndex(xDbLink &link)
    {
        switch (link.engine()) {
        case xDbLink::Engine::SQLite:
            return QueryValue(link, u"select count(*) from sqlite_master where name = 'ddoc_list'"_s)
                       .toInt() > 0;
        case xDbLink::Engine::PostgreSQL:
            return QueryValue(link, u"select count(*) from pg_indexes where indexname = 'ddoc_list'"_s)
                       .toInt() > 0;
        default:
            return QueryValue(link,
                              u"select count(*) from information_schema.statistics where table_schema = "
                              u"database() and index_name = 'ddoc_list'"_s)
                       .toInt() > 0;
        }
    }

    static void DropListingIndex(xDbLink &link)
    {
        link.Exec(link.engine() == xDbLink::Engine::MySQL ? u"drop index ddoc_list on doc_refs"_s
                                                          : u"drop index ddoc_list"_s);
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void olderDatabaseMigrated_data() { AddTestSourceRows(scratch_.path()); }
    void olderDatabaseMigrated();
    void migrationsRunOnce_data() { AddTestSourceRows(scratch_.path()); }
    void migrationsRunOnce();
    void refusedStepRolledBackAndRetried_data() { AddTestSourceRows(scratch_.path()); }
    void refusedStepRolledBackAndRetried();
};

// A database made before schema_meta existed: one that lacks the additions gets them, one that has some
// keeps them with their rows.
void tst_schema_meta::olderDatabaseMigrated()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    {
        auto link = PrivateLink(source);
        QCOMPARE(SchemaVersion(*link), CurrentSchemaVersion());
        DropSchemaMeta(*link);
        DropListingIndex(*link);
        DropIconWorkTable(*link);
        // The text store is there already, with a text in it.
        WriteTextRow(*link, {7, kTextOk, {}, u"stamp"_s, u"Kept text"_s, u"KEPT TEXT"_s});
        QCOMPARE(SchemaVersion(*link), 0);
        QVERIFY(!HasIconWorkTable(*link));
    }
    OpenOnce(source);
    auto link = PrivateLink(source);
    QCOMPARE(SchemaVersion(*link), CurrentSchemaVersion());
    QVERIFY(HasListingIndex(*link));
    QVERIFY(HasIconWorkTable(*link));
    const std::optional<xStoredText> text = ReadStoredText(*link, 7);
    QVERIFY(text);
    QCOMPARE(text->body, u"Kept text"_s);
}

// Once a database is at today's version, opening it looks at the version only: an addition removed
// afterwards is not looked for again.
void tst_schema_meta::migrationsRunOnce()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    DropListingIndex(*PrivateLink(source));
    OpenOnce(source);
    OpenOnce(source);
    auto link = PrivateLink(source);
    QVERIFY(!HasListingIndex(*link));
    QCOMPARE(SchemaVersion(*link), CurrentSchemaVersion());
}

// A step the engine refuses (here: a view holds the name of a table it makes) is rolled back where the
// engine can roll back a schema change, the later steps are still made, and the stored version stays
// before it; the database opens and works, and the next opening makes the step.
void tst_schema_meta::refusedStepRolledBackAndRetried()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    {
        auto link = PrivateLink(source);
        DropSchemaMeta(*link);
        DropTextTables(*link);
        DropIconWorkTable(*link);
        link->Exec(u"create view doc_text_meta as select doc_id from doc_refs"_s);
    }
    {
        xDocDatabase db;
        xDbSettings settings = SettingsOf(source);
        db.OpenDatabase(settings);
        QVERIFY(db.ds_doc_types()->RecordCount() > 0);
        QCOMPARE(SchemaVersion(*db.Link()), 1);            // the listing index; the text tables were refused
        QVERIFY(HasIconWorkTable(*db.Link()));             // made all the same
        if (db.Link()->engine() != xDbLink::Engine::MySQL) // MariaDB commits each schema change at once
            QVERIFY(!TableExists(*db.Link(), u"doc_text"_s));
    }
    PrivateLink(source)->Exec(u"drop view doc_text_meta"_s);
    OpenOnce(source);
    auto link = PrivateLink(source);
    QCOMPARE(SchemaVersion(*link), CurrentSchemaVersion());
    QVERIFY(TableExists(*link, u"doc_text"_s));
    QVERIFY(TableExists(*link, u"doc_text_meta"_s));
    QCOMPARE(CountTexts(*link, kTextOk), 0);
}

QTEST_GUILESS_MAIN(tst_schema_meta)
#include "tst_schema_meta.moc"
