// The referenc table: where documents are placed, one row per document and folder it is listed in. Every
// statement on the table is here; the values are bound.
#pragma once

#include <QHash>
#include <QList>
#include <utility>

class xDbLink;
class xDocDatabase;
class xPVXDataSet;

// Opens the record set on the rows of the document ("select * from referenc where doc_id=:doc"), so
// that a new place can be appended to it.
void OpenDocumentReferences(xPVXDataSet &ds, int doc_id);

// Whether the document is placed in the folder.
bool HasReference(xDocDatabase &db, int doc_id, int folder_id);
// Number of folders the document is placed in.
int CountReferences(xDocDatabase &db, int doc_id);
// Places the document in the folder (the caller made sure it is not there yet).
void InsertReference(xDbLink &link, int doc_id, int folder_id);

// The folders the document is placed in, in ascending order.
QList<int> FoldersOfDocument(xDbLink &link, int doc_id);
// The documents placed in any of the folders, each once, in the order they are met.
QList<int> DocumentsInFolders(xDbLink &link, const QList<int> &folder_ids);
// Every place (document, folder) of the documents.
QList<std::pair<int, int>> PlacesOfDocuments(xDbLink &link, const QList<int> &doc_ids);
// The same by document: the folders each is placed in, in ascending order (one placed nowhere is left out).
QHash<int, QList<int>> FoldersOfDocuments(xDbLink &link, const QList<int> &doc_ids);

// Takes the document out of the folder.
void DeleteReference(xDbLink &link, int doc_id, int folder_id);
// Removes every place of the documents, or every place in the folders.
void DeleteReferencesOfDocuments(xDbLink &link, const QList<int> &doc_ids);
void DeleteReferencesInFolders(xDbLink &link, const QList<int> &folder_ids);
