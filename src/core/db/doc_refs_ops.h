// The doc_refs table (one entry per document, what the list shows of it) and the operations on entries
// and their references: listing a folder's documents, renaming, notes, copying a reference into another
// folder, deleting a document or one of its references, and entry icons. Every statement on doc_refs is
// here.
#pragma once

#include "core/db/icon_pair.h"
#include "core/db/kinds.h"
#include "core/db/referenc_table.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class xDbLink;
class xDocDatabase;
class xPVXDataSet;

// The statement that lists a folder's documents with every column of their entries, icons and notes
// included; the folder's identifier follows it. The list reads its rows without the BLOB columns
// (ListFolderDocuments) and the icons of the rows it shows (ReadDocumentIcons).
extern const char *const kDocListingStatement;

// One listed document, as its doc_refs row holds it.
struct xDocListRow
{
    int doc_id = 0;
    QString name;
    QString type;
    qint64 size = 0; // 0: not known
    QDateTime created;
    QDateTime modified;
    QByteArray l_icon; // Windows icon file bytes, possibly empty or unreadable (not read by a listing)
    QByteArray s_icon;
};

// The documents placed in the folder (one per referenc row), in the order the listing returns them,
// without their icons: the statement reads the listing's small columns, which the listing index holds,
// so a folder of many thousand documents lists without reading a row that carries icons.
QVector<xDocListRow> ListFolderDocuments(xDocDatabase &db, int folder_id);

// The stored icons of the documents (large, small), by identifier; documents without an entry are left
// out. Read a few hundred at a time.
QHash<int, IconPair> ReadDocumentIcons(xDocDatabase &db, const QList<int> &doc_ids);

// The size and time of the last change of a document's entry (after an edit was written back), and its
// creation time when asked for; false when the entry has gone.
bool ReadEntryChange(xDocDatabase &db, int doc_id, qint64 *size, QDateTime *modified,
                     QDateTime *created = nullptr);

// The document's entry without its icons (name, type, size, dates); none when there is no entry.
std::optional<xDocListRow> ReadDocumentEntry(xDocDatabase &db, int doc_id);

// Whether the doc_refs row exists.
bool DocumentExists(xDocDatabase &db, int doc_id);
// The entry's name (empty when there is no entry).
QString DocumentName(xDocDatabase &db, int doc_id);
// The same through a connection of its own; none when there is no entry.
std::optional<QString> DocumentName(xDbLink &link, int doc_id);

// New name of the entry (bound values); it applies in every folder that lists the document.
void RenameDocument(xDocDatabase &db, int doc_id, const QString &name);
// The notes of the entry as stored, and a new text for them (bound; stored as UTF-8 bytes).
QString ReadDocumentNotes(xDocDatabase &db, int doc_id);
// False when the entry does not exist (nothing is written then).
bool SaveDocumentNotes(xDocDatabase &db, int doc_id, const QString &notes);

// Kind of a stored document from its doc row's class name (KindOfClassName); none without a row.
std::optional<DocumentKind> StoredDocumentKind(xDocDatabase &db, int doc_id);

// Places the document in the folder too; false (and nothing written) when it is there already. Throws
// xError when the document is no longer in the database.
bool CopyReference(xDocDatabase &db, int doc_id, int folder_id);
// Takes the document out of from_folder and places it in to_folder (unless it is there already), in one
// transaction. False, and nothing changed, when it is not in from_folder or the two are one folder. Throws
// xError when the document is no longer in the database.
bool MoveReference(xDocDatabase &db, int doc_id, int from_folder, int to_folder);
// The documents, of those given, that are placed in more than one folder, in the order given.
QList<int> DocumentsInSeveralFolders(xDocDatabase &db, const QList<int> &doc_ids);

enum class xDocDeletion
{
    Nothing,       // keep everything
    ReferenceOnly, // take the document out of the given folder only
    Everything     // remove the document with all its references
};

// Asked when the document is placed in several folders (its name given); answers what to delete.
using xAskSeveralReferences = std::function<xDocDeletion(const QString &name)>;

// What the delete command decides for the document listed in folder_id: one reference removes the
// document entirely, none removes nothing, several ask (no ask: Nothing).
xDocDeletion DecideDocumentDeletion(xDocDatabase &db, int doc_id, const xAskSeveralReferences &ask);
// Removes the rows (ReferenceOnly: the referenc row of folder_id; Everything: its referenc, doc and
// doc_refs rows) in one transaction; an error leaves every row in place and propagates as xError.
void DeleteDocumentRows(xDocDatabase &db, int doc_id, int folder_id, xDocDeletion what);
// Both together; returns what was deleted.
xDocDeletion DeleteDocument(xDocDatabase &db, int doc_id, int folder_id, const xAskSeveralReferences &ask);

// Removes the entries of the documents.
void DeleteEntries(xDbLink &link, const QList<int> &doc_ids);

// Opens the record set on the document's entry ("select * from doc_refs where doc_id=:id"), to be edited
// or for the new entry to be appended.
void OpenEntryRow(xPVXDataSet &ds, int doc_id);

// One column of an entry as a person reads it: its name, its value as text and its size in bytes.
struct xEntryColumn
{
    QString name;
    QString text;
    qsizetype bytes = 0;
};
// Every column of the document's entry in the table's order; none without an entry.
std::optional<QList<xEntryColumn>> ReadEntryColumns(xDocDatabase &db, int doc_id);

// Replaces the entry's icons (the icons drawn after the import).
void WriteEntryIcons(xDbLink &link, int doc_id, const IconPair &icons);

// The entries of the found documents, in the order of ids, for the results list: name, type, size, dates
// and small icon (the large icon is not read); documents without an entry are left out.
QVector<xDocListRow> SearchResultRows(const std::shared_ptr<xDbLink> &link, const QList<int> &ids);
