// The schema version of the program's additions and the migrations that bring a database to today's.
#include "core/db/schema_meta.h"

#include "core/db/catalog.h"
#include "core/db/db_link.h"
#include "core/db/icon_work_table.h"
#include "core/db/schema.h"
#include "core/db/text_table.h"
#include "core/shell/log.h"

using namespace Qt::StringLiterals;

namespace {

// How long a migration waits for another connection's write (an import committing its batches).
constexpr int kMigrationLockWaitMs = 10000;

// Leaves exactly one row, creating schema_meta on first use. Storing version 2 over version 1
// deletes the old row and inserts the new one.
void StoreSchemaVersion(xDbLink &link, int version)
{
    if (!TableExists(link, u"schema_meta"_s))
        link.Exec(u"create table schema_meta (version INTEGER not null primary key)"_s);
    link.Exec(u"delete from schema_meta"_s);
    link.Exec(u"insert into schema_meta (version) values (?)"_s, {version});
}

} // namespace

const QList<xMigration> &SchemaMigrations()
{
    static const QList<xMigration> migrations = {
        {u"the document list's index (ddoc_list)"_s, EnsureListingIndex},
        {u"the text tables"_s, EnsureTextTables},
        {u"the table of icons still to be drawn (doc_icon_work)"_s, EnsureIconWorkTable},
    };
    return migrations;
}

int CurrentSchemaVersion()
{
    return int(SchemaMigrations().size());
}

// max(version) reads the highest even if several rows exist. An empty table gives a null value,
// which toInt turns into 0.
int SchemaVersion(xDbLink &link)
{
    if (!TableExists(link, u"schema_meta"_s))
        return 0;
    QSqlQuery q = link.Exec(u"select max(version) from schema_meta"_s);
    return q.next() ? q.value(0).toInt() : 0;
}

// Starts at the stored version, so a database at version 3 with three steps runs nothing. Example:
// from 1 with steps 0..2 under Log, if step 1 fails then in_order turns false, step 2 still runs,
// but the version stays 1. The next opening reruns steps 1 and 2, so each step must tolerate an
// addition already made.
void MigrateSchema(xDbLink &link, xMigrationErrors errors)
{
    const QList<xMigration> &steps = SchemaMigrations();
    const int from = SchemaVersion(link);
    bool in_order = true; // every step before this one has succeeded
    for (int i = from; i < steps.size(); ++i) {
        try {
            // The transaction waits up to kMigrationLockWaitMs for another writer. When the step
            // throws, it is rolled back without Commit.
            xDbTransaction txn(link, kMigrationLockWaitMs);
            steps[i].run(link);
            if (in_order)
                StoreSchemaVersion(link, i + 1);
            txn.Commit();
        } catch (const xError &e) {
            if (errors == xMigrationErrors::Throw)
                throw;
            LogLine(u"Not added to the database: %1: %2"_s.arg(steps[i].what, e.message()));
            in_order = false;
        }
    }
}

// Errors are swallowed, so a database made before schema_meta existed can still be replaced.
void DropSchemaMeta(xDbLink &link)
{
    try {
        link.Exec(u"drop table schema_meta"_s);
    } catch (const xError &) {
        // There was none.
    }
}
