// The doc_typs table: the document types by file extension (kind, type name, class, external editor).
// Every statement on the table is here, but for the default rows CreateDatabase writes.
#pragma once

#include "core/db/kinds.h"
#include "core/db/schema.h"

#include <QList>
#include <QString>
#include <optional>

class xDbLink;

// One row of doc_typs.
struct xDocTypeRow
{
    QString ext;                      // doc_ext as stored (".PDF")
    std::optional<DocumentKind> kind; // doc_type; none: not a document type
    QString type_name;
    QString progid = {};
};

// Every row of doc_typs, in table order, read once (for work that must not query per file).
QList<xDocTypeRow> DocumentTypeRows(xDbLink &link);
// The doc_type of the row with exactly this doc_ext (bound); none without a row or for a code 0.
std::optional<DocumentKind> DocTypeOfExtension(xDbLink &link, const QString &ext);

// The default types a database lacks (neither its extension nor its name is in doc_typs), in their order.
QList<xDefaultDocType> MissingDocumentTypes(xDbLink &link);
// Appends the types to doc_typs in one transaction (the values bound as parameters). Throws xError.
void AddDocumentTypes(xDbLink &link, const QList<xDefaultDocType> &types);
