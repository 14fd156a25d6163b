// The seven tables of a document database as a backup carries them: their creation statements in a
// database's own dialect, and the copying of their rows between two connections, streamed so that at most
// one document's content is in memory at a time.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class xDbLink;

// Progress of a copy in rows (done, total); it may throw to stop the copy (a cancelled job).
using xCopyProgress = std::function<void(qint64 done, qint64 total)>;

// The seven tables, in the order they are copied (small tables first, the document contents last).
const QStringList &DocumentTables();
// The derived tables, in the order a backup copies them: what was extracted and recognised, and the icons
// still to be drawn. They travel with a backup so that nothing has to be done again after a restore.
const QStringList &DerivedTables();

// The statements that make the seven tables of a provider kind, taken from the creation script of a new
// database: per table its "create table" statement, its indexes and keys. Counter rows, default document
// types and anything else of the script are left out.
struct xTableScript
{
    QHash<QString, QString> create;     // table (lower case) -> create table statement
    QHash<QString, QStringList> extras; // table (lower case) -> create index / add primary key statements
};
xTableScript DocumentTableScript(int provider_kind);

// Makes those of the seven tables that the database lacks, with their indexes, in its own dialect.
void CreateMissingTables(xDbLink &link, int provider_kind);

// The column names every document database has, per table (lower case), from the local creation script.
const QHash<QString, QStringList> &ExpectedColumns();

// Copies every row of the seven tables from `from` into `to`, and of the derived tables (texts, icons to
// draw) that both databases have, column by column where both tables have the column (values converted to the
// target column's type). The seven target tables must exist; rows already there stay. Runs inside whatever
// transaction the caller holds on `to`. progress is told before each table, after each row and at the end.
void CopyDocumentTables(xDbLink &from, xDbLink &to, const xCopyProgress &progress = {});

// A read of a server's data of one moment for the statements that follow, whatever other users write
// meanwhile (a repeatable-read, read-only transaction; on other engines an ordinary one), and its end.
void BeginConsistentRead(xDbLink &link);
void EndConsistentRead(xDbLink &link);
