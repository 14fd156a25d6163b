// The tables of derived data beside the seven document tables: extracted document text (the text with its
// status and stamp, the same text upper-cased, and on SQLite a trigram index over the upper-cased text),
// and the documents whose icons are still to be drawn.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class xDbLink;

// doc_text: doc_id (the document), status (kTextOk or kTextFailed), reason (why there is no text), stamp
// (what the text was extracted from), body (the text), body_up (the text folded by FoldCase).
// doc_text_meta: name/value pairs ("fold": the identity of the folding of body_up).
// SQLite: doc_text_fts, an FTS5 trigram index (case-sensitive) with doc_text as its external content,
// kept by triggers. PostgreSQL: a pg_trgm GIN index on body_up where the extension can be created.
// MariaDB: body columns in utf8mb4_bin. Every engine: a trigger removes a document's text with its doc row.
inline constexpr int kTextOk = 1;
inline constexpr int kTextFailed = 2;

// The derived tables, in the order a backup copies them: what was extracted and recognised, and the icons
// still to be drawn. They travel with a backup so that nothing has to be done again after a restore.
const QStringList &DerivedTables();

// Drops the text tables (errors ignored: they may not exist).
void DropTextTables(xDbLink &link);
// Creates the text tables when they are missing, and the trigger on doc when it is missing. Throws xError
// when a table cannot be created.
void EnsureTextTables(xDbLink &link);
// Whether the engine has the trigram index (SQLite FTS5, or pg_trgm on PostgreSQL).
bool HasTrigramIndex(xDbLink &link);
// Removes the stored text of the documents (their content changed); the next extraction makes it anew.
void ForgetDocumentTexts(xDbLink &link, const QList<int> &doc_ids);

// doc_icon_work: doc_id, the documents stored with their kind's icons whose own icons (a PDF's first page,
// a photo's picture) are still to be drawn from their content. Ensure throws xError when the table cannot
// be made; Drop ignores errors.
void EnsureIconWorkTable(xDbLink &link);
void DropIconWorkTable(xDbLink &link);
bool HasIconWorkTable(xDbLink &link);
