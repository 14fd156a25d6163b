// The doc table: one row per document holding its content in the stored form (name: the class, document:
// the content, compressed: whether it is bzip2-compressed). Every statement on the table is here.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class xDbLink;
class xDocDatabase;
class xPVXDataSet;

// The columns of a doc row as stored.
struct xDocRow
{
    QString name;        // the class name, untrimmed
    QByteArray document; // the content in its stored form
    int compressed = 0;
};
// The document's row (none when there is no such document). Throws xError for a database error.
std::optional<xDocRow> ReadDocRow(xDbLink &link, int doc_id);
// The class name (doc.name) of the document, none without a row.
std::optional<QString> DocClassName(xDocDatabase &db, int doc_id);

// Opens the record set on the row of the document in the content table (the store's, "doc"), to be
// edited or for a new row to be appended.
void OpenDocRow(xPVXDataSet &ds, const QString &table, int doc_id);

// Removes the rows of the documents.
void DeleteDocRows(xDbLink &link, const QList<int> &doc_ids);
