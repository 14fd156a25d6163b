// schema_meta: the version of the program's own additions to a document database (the tables and indexes
// beside the seven tables: the listing index, the text store, doc_icon_work), and the migrations that
// bring a database from its version to today's when it is opened.
//
// Adding a migration: write a function that makes the addition and works on a database that has all or
// part of it already (databases made before schema_meta existed are migrated from version 0, and on
// MariaDB/MySQL a statement that changes the schema ends the transaction it runs in), and append it to
// the list in SchemaMigrations(). Its place in the list is the version it brings a database to.
#pragma once

#include <QList>
#include <QString>

class xDbLink;

struct xMigration
{
    QString what;               // for the log: what the step adds
    void (*run)(xDbLink &link); // throws xError when the addition cannot be made
};
// Every migration in order; a database at version n has the first n.
const QList<xMigration> &SchemaMigrations();
// The version a new database is made at and an opened one is brought to.
int CurrentSchemaVersion();

// The version a database is at: 0 without schema_meta (made by an older program, or just created).
int SchemaVersion(xDbLink &link);

enum class xMigrationErrors
{
    Log,   // a step that fails is logged and the later ones still run; the next opening tries it again
    Throw, // the first failure propagates (a new database must get everything)
};
// Runs the migrations after the database's version, each in a transaction of its own that is rolled back
// when it fails. The stored version is that of the last step before the first failure: a failed step is
// tried again at the next opening (a data source where a derived table cannot be made still opens, and the
// features that need the table do without it). A database at today's version costs one look at schema_meta.
void MigrateSchema(xDbLink &link, xMigrationErrors errors = xMigrationErrors::Log);

// Drops schema_meta (errors ignored: it may not exist), when the database it describes is replaced.
void DropSchemaMeta(xDbLink &link);
