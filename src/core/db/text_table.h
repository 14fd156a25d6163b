// The text store's tables beside the seven document tables: doc_text (each document's extracted text with
// its status and stamp, and the same text upper-cased), doc_text_meta (name/value pairs) and, on SQLite,
// doc_text_fts (a trigram index over the upper-cased text). Their creation and every statement on them,
// the search's questions to them included.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>

class xDbLink;

// doc_text: doc_id (the document), status (kTextOk or kTextFailed), reason (why there is no text), stamp
// (what the text was extracted from), body (the text), body_up (the text folded by the search's FoldCase).
// doc_text_meta: name/value pairs ("fold": the identity of the folding of body_up).
// SQLite: doc_text_fts, an FTS5 trigram index (case-sensitive) with doc_text as its external content,
// kept by triggers. PostgreSQL: a pg_trgm GIN index on body_up where the extension can be created.
// MariaDB: body columns in utf8mb4_bin. Every engine: a trigger removes a document's text with its doc row.
inline constexpr int kTextOk = 1;
inline constexpr int kTextFailed = 2;

// Drops the text tables (errors ignored: they may not exist).
void DropTextTables(xDbLink &link);
// Creates the text tables when they are missing, and the trigger on doc when it is missing (a migration:
// it works on a database that has some of them already). Throws xError when a table cannot be created.
void EnsureTextTables(xDbLink &link);
// Whether the engine has the trigram index (SQLite FTS5, or pg_trgm on PostgreSQL).
bool HasTrigramIndex(xDbLink &link);

// One document entry with what the search and the text store need of it.
struct xTextEntry
{
    int doc_id = 0;
    QString name;       // doc_refs.doc_name
    QString notes;      // doc_refs.notes as text
    QString class_name; // doc.name (empty without a doc row)
    qint64 size = 0;    // doc_refs.doc_size
    int status = 0;     // doc_text.status; 0 without a text row
    QString stored_stamp;
    QString stamp; // what the text would be stamped with now
    QString body;  // doc_text.body, when asked for
};
// What a text would be stamped with now, from the entry's stored size, creation and modification times
// and its class.
using xTextStamper = std::function<QString(const QVariant &doc_size, const QVariant &created,
                                           const QVariant &modified, const QString &class_name)>;

// The document entries in doc_id order, only those placed in one of folders when given, and only the
// documents only_ids names when given; with_body also reads the stored texts; stamper (when given) makes
// the stamps (stamp stays empty otherwise).
QVector<xTextEntry> ReadTextEntries(xDbLink &link, const std::optional<QSet<int>> &folders, bool with_body,
                                    const xTextStamper &stamper, const std::optional<QSet<int>> &only_ids);

// A document's stored text.
struct xStoredText
{
    int status = 0;
    QString body;
    QString reason;
};
// The text stored for the document, none without a row.
std::optional<xStoredText> ReadStoredText(xDbLink &link, int doc_id);

// A text to store: with status kTextOk the text and its folded form, with kTextFailed the reason only.
struct xTextRow
{
    int doc_id = 0;
    int status = kTextOk;
    QString reason;
    QString stamp;
    QString body;
    QString body_up;
};
// Replaces what is stored for the document, in one transaction.
void WriteTextRow(xDbLink &link, const xTextRow &row);
// The same for several documents, all in one transaction.
void WriteTextRows(xDbLink &link, const QList<xTextRow> &rows);
// The documents (doc_refs entries) without a doc_text row: stored since their text was last made, and not
// extracted yet. Ascending.
QList<int> DocumentsWithoutText(xDbLink &link);
// Removes the stored texts of the documents (their content changed: the next extraction makes them anew).
void ForgetDocumentTexts(xDbLink &link, const QList<int> &doc_ids);
// Removes texts whose document no longer exists.
void RemoveOrphanTexts(xDbLink &link);
// Number of stored texts with the status (kTextOk, kTextFailed).
int CountTexts(xDbLink &link, int status);

// Folds every stored text again with fold when identity differs from the identity of the folding stored
// with them, and stores identity. Returns whether it did.
bool RefoldTexts(xDbLink &link, const QString &identity, const std::function<QString(const QString &)> &fold);

// The search's questions. Every answer is a set of documents whose text is stored.
// Per connection, before a search reads many texts (SQLite maps the database file into memory).
void PrepareTextReads(xDbLink &link);
// Documents whose text is empty.
QSet<int> EmptyTexts(xDbLink &link);
// Documents whose folded text contains folded (not empty), through the trigram index where the engine has
// one (trigram: HasTrigramIndex).
QSet<int> TextsContaining(xDbLink &link, const QString &folded, bool trigram);
// Whether the engine finds the position of a value in a text column itself (SQLite, PostgreSQL,
// MariaDB/MySQL); the two questions below need it, other engines are given the texts (ReadTexts).
bool EngineFindsInTexts(xDbLink &link);
// Of the documents, those whose text (folded: body_up, else body) is key or whose first occurrence of key
// has a delimiter or the text's end on either side (the search reads the others' texts for their later
// occurrences).
QSet<int> TextsHoldingWord(xDbLink &link, const QList<int> &ids, bool folded, const QString &key,
                           const QList<QChar> &delimiters);
// Of the documents, those whose text as extracted holds key exactly as typed.
QSet<int> TextsHoldingExactly(xDbLink &link, const QList<int> &ids, const QString &key);
// The texts of the documents (folded: body_up, else body).
QList<std::pair<int, QString>> ReadTexts(xDbLink &link, const QList<int> &ids, bool folded);
