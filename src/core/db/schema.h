// The seven tables of a document database, their creation statements per provider kind, and
// CreateDatabase, which makes a new empty database at a location.
#pragma once

#include "core/db/kinds.h"

#include <QString>
#include <QStringList>
#include <QVector>

class xDbLink;

// One default row of doc_typs.
struct xDefaultDocType
{
    QString ext;
    DocumentKind type; // doc_type
    QString type_name;
    QString progid;
};

// The document types every new database starts with, in their order: the fifteen of the original first
// (kOriginalDocumentTypes), then the formats of a Linux desktop (.DOCX ... .TIFF).
const QVector<xDefaultDocType> &DefaultDocumentTypes();
inline constexpr int kOriginalDocumentTypes = 15;

// Everything CreateDatabase runs for a provider kind (an unknown kind gets the kind 99 statements).
struct xCreateScript
{
    QStringList drops;        // run first; the failure of each is ignored (the table may not exist)
    QStringList statements;   // tables, indexes, counter rows and, on SQL Server, primary keys
    QStringList type_inserts; // kinds 2 and 5: the default document types as INSERT statements
    bool append_types = true; // the other kinds append the default types through the record set
};
xCreateScript CreateDatabaseScript(int provider_kind);

// What a location already holds: a document database (its doc_refs table) with so many documents and
// folders. A local folder without the database file holds none (nothing is created to look). A server
// that cannot be reached throws xError.
struct xExistingDatabase
{
    bool exists = false;
    int documents = 0;
    int folders = 0;
};
xExistingDatabase ExistingDatabaseAt(const QString &location, DataSourceType db_type);

// Makes a new empty document database: the local database in the directory location (created when
// missing), or the data source named by the connection string location.
// An existing database there is replaced. Errors propagate as xError with the engine's message.
void CreateDatabase(const QString &location, DataSourceType db_type);

// The document list's own index on doc_refs: the columns a listing shows at once, with doc_id first, so a
// folder is listed from the index alone and never walks the rows that carry the icons. A migration
// (schema_meta): CreateDatabase makes it, opening a database made before it existed adds it. Where the
// engine refuses (no right to add an index) it throws xError and the listing works without it, only
// slower; an unknown engine gets none.
inline constexpr const char *kListingIndexName = "ddoc_list";
void EnsureListingIndex(xDbLink &link);
