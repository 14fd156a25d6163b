// The stored texts of documents: loading entries with their text state, extraction through the helper,
// writing texts with their stamps, folding them again and dropping those of removed documents.
#include "core/search/text_store.h"

#include "core/db/db_link.h"
#include "core/db/text_table.h"
#include "core/ocr/text_recognition.h"
#include "core/search/text_match.h"
#include "core/shell/errors.h"
#include "core/shell/log.h"
#include "core/store/compression.h"
#include "core/store/doc_saver.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace {

// Documents read from the database and handed to one helper at a time, and the bytes that may make up.
constexpr int kBatchDocuments = 100;
constexpr qint64 kBatchBytes = 128LL * 1024 * 1024;

// Whether a PDF's extracted text has a page without text: ExtractPdfText ends every page with a form feed.
bool HasPageWithoutText(const QString &text)
{
    const QStringList pages = text.split(u'\f');
    for (qsizetype i = 0; i + 1 < pages.size(); ++i)
        if (pages.at(i).trimmed().isEmpty())
            return true;
    return false;
}

// The extracted text with the recognised pages put in their places (at the end when the extracted text
// does not have one part per page, as when it was cut at the size limit).
QString MergePageTexts(const QString &extracted, const xPdfPageTexts &recognised)
{
    QStringList pages = extracted.split(u'\f');
    if (pages.size() == recognised.page_count + 1) {
        for (auto it = recognised.pages.begin(); it != recognised.pages.end(); ++it)
            pages[it.key()] = it.value();
        return pages.join(u'\f');
    }
    return extracted + u'\f' + recognised.pages.values().join(u'\f');
}

// A PDF's extracted text with its pages without text recognised in languages, and the stamp to store it
// with. A recognition stopped by cancelled leaves those pages unread for a later run.
std::pair<xExtractResult, QString> RecognisePdfRest(const xExtractJob &job, xExtractResult extracted,
                                                    const QString &stamp, const QString &languages,
                                                    const std::function<bool()> &cancelled)
{
    if (cancelled && cancelled())
        return {std::move(extracted), RecognisedStamp(stamp, {})};
    xPdfPageTexts pages;
    try {
        pages = RecognisePdfPages(job.compressed ? DecompressContent(job.stored) : job.stored, languages,
                                  cancelled);
    } catch (const xError &e) {
        pages.reason = e.message();
    }
    if (!pages.ok) {
        if (cancelled && cancelled())
            return {std::move(extracted), RecognisedStamp(stamp, {})};
        // Given up for these languages: the text of the other pages is what the document has.
        LogLine(u"Pages of document %1 not recognised: %2"_s.arg(job.doc_id).arg(pages.reason));
        return {std::move(extracted), RecognisedStamp(stamp, languages)};
    }
    return {xExtractResult::Text(MergePageTexts(extracted.text, pages)), RecognisedStamp(stamp, languages)};
}

} // namespace

QString RecognisedStamp(const QString &stamp, const QString &languages)
{
    // A long list of languages is named by its digest, so that the stamp fits its column.
    QString langs = languages;
    if (langs.size() > 40)
        langs = QString::fromLatin1(
            QCryptographicHash::hash(langs.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return stamp + u"|ocr:"_s + langs;
}

bool TextIsCurrent(xContentKind kind, const QString &stored_stamp, const QString &stamp,
                   const QString &ocr_languages)
{
    if (kind != xContentKind::Pdf && kind != xContentKind::Image)
        return stored_stamp == stamp;
    if (ocr_languages.isEmpty())
        return stored_stamp == stamp || stored_stamp.startsWith(stamp + u"|ocr:"_s);
    return stored_stamp == RecognisedStamp(stamp, QString::fromLatin1(kNothingToRecognise)) ||
           stored_stamp == RecognisedStamp(stamp, ocr_languages);
}

QString TextStamp(const QVariant &doc_size, const QVariant &created, const QVariant &modified,
                  const QString &class_name)
{
    return u"%1|%2|%3|%4|%5"_s.arg(doc_size.toString(), created.toString(), modified.toString(), class_name)
        .arg(kExtractorVersion);
}

QVector<xTextEntry> LoadTextEntries(xDbLink &link, const std::optional<QSet<int>> &folders, bool with_body,
                                    bool with_stamp, const std::optional<QSet<int>> &only_ids)
{
    return ReadTextEntries(link, folders, with_body, with_stamp ? xTextStamper(TextStamp) : xTextStamper(),
                           only_ids);
}

QList<xTextWork> PendingTextWork(const QVector<xTextEntry> &entries, const QSet<xContentKind> &kinds,
                                 bool all, const QString &ocr_languages)
{
    QList<xTextWork> work;
    QSet<int> seen;
    for (const xTextEntry &e : entries) {
        const xContentKind kind = ContentKindOfClass(e.class_name);
        if (!kinds.contains(kind) || seen.contains(e.doc_id))
            continue;
        if (kind == xContentKind::Image && ocr_languages.isEmpty())
            continue;
        if (all || e.status == 0 || !TextIsCurrent(kind, e.stored_stamp, e.stamp, ocr_languages)) {
            work.append({e.doc_id, e.class_name, e.stamp});
            seen.insert(e.doc_id);
        }
    }
    return work;
}

QList<xTextWork> PendingTextWork(xDbLink &link, const QSet<xContentKind> &kinds, bool all,
                                 const std::optional<QSet<int>> &only_ids, const QString &ocr_languages)
{
    return PendingTextWork(LoadTextEntries(link, std::nullopt, false, true, only_ids), kinds, all,
                           ocr_languages);
}

void StoreDocumentText(xDbLink &link, int doc_id, const QString &stamp, const xExtractResult &result)
{
    xTextRow row;
    row.doc_id = doc_id;
    row.status = result.ok ? kTextOk : kTextFailed;
    row.reason = result.reason;
    row.stamp = stamp;
    if (result.ok) {
        row.body = result.text;
        row.body_up = FoldCase(result.text);
    }
    WriteTextRow(link, row);
}

int ExtractTexts(xDbLink &link, const QList<xTextWork> &all_work, const xExtractLimits &limits,
                 const std::function<void(int, int)> &progress, const std::function<bool()> &cancelled,
                 const QString &ocr_languages)
{
    QList<xTextWork> work = all_work;
    work.removeIf([](const xTextWork &w) { return ContentKindOfClass(w.class_name) == xContentKind::Image; });
    int done = 0;
    const int total = int(work.size());
    if (progress)
        progress(0, total);
    auto store = [&](int doc_id, const QString &stamp, const xExtractResult &result) {
        StoreDocumentText(link, doc_id, stamp, result);
        ++done;
        if (progress)
            progress(done, total);
    };
    qsizetype next = 0;
    while (next < work.size()) {
        if (cancelled && cancelled())
            break;
        // One batch: documents read until the count or the size is reached.
        QList<xExtractJob> jobs;
        QHash<int, qsizetype> job_of;
        QHash<int, QString> stamps;
        qint64 bytes = 0;
        while (next < work.size() && jobs.size() < kBatchDocuments && bytes < kBatchBytes) {
            const xTextWork &w = work.at(next++);
            std::optional<xStoredDocument> doc = ReadStoredDocument(link, w.doc_id);
            if (!doc)
                continue; // removed meanwhile
            xExtractJob job;
            job.doc_id = w.doc_id;
            job.class_name = doc->class_name;
            job.stored = std::move(doc->stored);
            job.compressed = doc->compressed;
            bytes += job.stored.size();
            stamps.insert(w.doc_id, w.stamp);
            job_of.insert(w.doc_id, jobs.size());
            jobs.append(std::move(job));
        }
        // PDFs with pages to recognise wait for the end of the batch: the helper goes on meanwhile.
        QList<xExtractOutcome> to_recognise;
        RunExtractBatch(
            jobs, limits,
            [&](xExtractOutcome &&o) {
                const QString stamp = stamps.value(o.doc_id);
                if (ContentKindOfClass(jobs.at(job_of.value(o.doc_id)).class_name) != xContentKind::Pdf) {
                    store(o.doc_id, stamp, o.result);
                } else if (!o.result.ok || !HasPageWithoutText(o.result.text)) {
                    store(o.doc_id, RecognisedStamp(stamp, QString::fromLatin1(kNothingToRecognise)),
                          o.result);
                } else if (ocr_languages.isEmpty()) {
                    store(o.doc_id, RecognisedStamp(stamp, {}), o.result);
                } else {
                    to_recognise.append(std::move(o));
                }
            },
            cancelled);
        for (xExtractOutcome &o : to_recognise) {
            auto [result, stamp] = RecognisePdfRest(jobs.at(job_of.value(o.doc_id)), std::move(o.result),
                                                    stamps.value(o.doc_id), ocr_languages, cancelled);
            store(o.doc_id, stamp, result);
        }
    }
    return done;
}

bool EnsureTextsFolded(xDbLink &link)
{
    return RefoldTexts(link, FoldIdentity(), FoldCase);
}
