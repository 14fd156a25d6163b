// The stored texts of documents: what is missing or stale, extracting it through the helper (with the
// pages of PDFs that have no text recognised) and writing it with its stamp, folding it again when the
// upper-casing changed, and dropping text of removed documents.
#pragma once

#include "core/db/text_table.h"
#include "core/search/extract_batch.h"
#include "core/search/text_extract.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class xDbLink;

// The stamp of a document's text: its stored size, creation and modification times, class and the
// extractor's version. A text whose stamp differs is stale.
QString TextStamp(const QVariant &doc_size, const QVariant &created, const QVariant &modified,
                  const QString &class_name);
// The stamp of a text with recognition: the document's stamp and the languages its pictures were read in.
// For a PDF, languages may also be empty (its pages without text were left unread) or
// kNothingToRecognise (every page has text of its own, or the PDF cannot be read).
QString RecognisedStamp(const QString &stamp, const QString &languages);
inline constexpr const char *kNothingToRecognise = "*";
// Whether a stored text is current for a document of the kind whose stamp is now stamp, when pictures
// can be read in ocr_languages (empty: not at all). Word-processor and spreadsheet texts need the same
// stamp. Pictures and PDFs need the stamp with recognition in those languages (a PDF also: with nothing to
// recognise); when nothing can be recognised, any text of the same content is as good as it gets.
bool TextIsCurrent(xContentKind kind, const QString &stored_stamp, const QString &stamp,
                   const QString &ocr_languages);

// The document entries in doc_id order, only those placed in one of folders when given, and only the
// documents only_ids names when given; with_body also reads the stored texts, with_stamp makes the stamps
// (stamp stays empty otherwise).
QVector<xTextEntry> LoadTextEntries(xDbLink &link, const std::optional<QSet<int>> &folders, bool with_body,
                                    bool with_stamp, const std::optional<QSet<int>> &only_ids = std::nullopt);

// One document whose text is to be made: extracted, or recognised for a picture.
struct xTextWork
{
    int doc_id = 0;
    QString class_name;
    QString stamp; // TextStamp of the document when the work was found
};

// The content kinds whose text is extracted (pictures are recognised instead).
QSet<xContentKind> ExtractedContentKinds();

// Entries of the given content kinds whose text is missing or stale (every one of them with all), by
// TextIsCurrent with ocr_languages. Pictures are left out when ocr_languages is empty: nothing can read them;
// so are packaged files too large to be text files, which are not read just to find out.
QList<xTextWork> PendingTextWork(const QVector<xTextEntry> &entries, const QSet<xContentKind> &kinds,
                                 bool all, const QString &ocr_languages = {});
// The same over every document of the database, or over the given documents only.
QList<xTextWork> PendingTextWork(xDbLink &link, const QSet<xContentKind> &kinds, bool all,
                                 const std::optional<QSet<int>> &only_ids = std::nullopt,
                                 const QString &ocr_languages = {});

// Extracts the documents' texts through limits.helpers helper processes at once (0: one per core) and
// stores them as they arrive, several in one transaction (a failure as "no text" with its reason). A PDF
// whose pages partly have no text of their own gets those pages recognised in ocr_languages (none: they
// stay without text, and a later run with languages reads them) and is stored once, merged, when the
// helpers are done. Pictures in work are left to RecogniseTexts (core/ocr). progress gets (documents
// done, total); cancelled is asked between documents, also from the helpers' threads. Returns how many
// were stored.
int ExtractTexts(xDbLink &link, const QList<xTextWork> &work, const xExtractLimits &limits,
                 const std::function<void(int, int)> &progress = {},
                 const std::function<bool()> &cancelled = {}, const QString &ocr_languages = {});

// Writes one document's text (folded with FoldCase) or failure, replacing what was stored.
void StoreDocumentText(xDbLink &link, int doc_id, const QString &stamp, const xExtractResult &result);
// The same for several documents, in one transaction.
struct xTextToStore
{
    int doc_id = 0;
    QString stamp;
    xExtractResult result;
};
void StoreDocumentTexts(xDbLink &link, const QList<xTextToStore> &texts);
// Folds every stored text again when FoldIdentity() differs from the identity stored with them.
// Returns whether it did.
bool EnsureTextsFolded(xDbLink &link);
