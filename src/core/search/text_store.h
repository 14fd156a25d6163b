// The stored texts of documents: what is missing or stale, extracting it through the helper and writing
// it with its stamp, folding it again when the upper-casing changed, and dropping text of removed documents.
#pragma once

#include "core/search/extract_batch.h"
#include "core/search/text_extract.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class xDbLink;

// One document entry with what the search and the text store need of it.
struct xTextEntry
{
    int doc_id = 0;
    QString name;       // doc_refs.doc_name
    QString notes;      // doc_refs.notes as text
    QString class_name; // doc.name (empty without a doc row)
    int status = 0;     // doc_text.status; 0 without a text row
    QString stored_stamp;
    QString stamp; // what the text would be stamped with now
    QString body;  // doc_text.body, when asked for
};

// The stamp of a document's text: its stored size, creation and modification times, class and the
// extractor's version. A text whose stamp differs is stale.
QString TextStamp(const QVariant &doc_size, const QVariant &created, const QVariant &modified,
                  const QString &class_name);

// The document entries in doc_id order, only those placed in one of folders when given; with_body also
// reads the stored texts, with_stamp makes the stamps (stamp stays empty otherwise).
QVector<xTextEntry> LoadTextEntries(xDbLink &link, const std::optional<QSet<int>> &folders, bool with_body,
                                    bool with_stamp);

// One document to extract.
struct xTextWork
{
    int doc_id = 0;
    QString class_name;
    QString stamp;
};

// Entries of the given content kinds whose text is missing or stale (every one of them with all).
QList<xTextWork> PendingTextWork(const QVector<xTextEntry> &entries, const QSet<xContentKind> &kinds,
                                 bool all);
// The same over every document of the database, or over the given documents only.
QList<xTextWork> PendingTextWork(xDbLink &link, const QSet<xContentKind> &kinds, bool all,
                                 const std::optional<QSet<int>> &only_ids = std::nullopt);

// Extracts the documents' texts and stores each as it arrives (a failure as "no text" with its reason).
// progress gets (documents done, total); cancelled is asked between documents. Returns how many were stored.
int ExtractTexts(xDbLink &link, const QList<xTextWork> &work, const xExtractLimits &limits,
                 const std::function<void(int, int)> &progress = {},
                 const std::function<bool()> &cancelled = {});

// Writes one document's text (folded with FoldCase) or failure, replacing what was stored.
void StoreDocumentText(xDbLink &link, int doc_id, const QString &stamp, const xExtractResult &result);
// Removes the stored text of the documents (their content changed); the next extraction makes it anew.
void ForgetDocumentTexts(xDbLink &link, const QList<int> &doc_ids);
// Folds every stored text again when FoldIdentity() differs from the identity stored with them.
// Returns whether it did.
bool EnsureTextsFolded(xDbLink &link);
// Number of stored texts with the status (kTextOk, kTextFailed).
int CountTexts(xDbLink &link, int status);
// Removes texts whose document no longer exists.
void RemoveOrphanTexts(xDbLink &link);
