// The stored texts of documents: loading entries with their text state, extraction through the helper,
// writing texts with their stamps, folding them again and dropping those of removed documents.
#include "core/search/text_store.h"

#include "core/db/db_link.h"
#include "core/db/text_table.h"
#include "core/ocr/text_recognition.h"
#include "core/search/text_match.h"
#include "core/shell/background.h"
#include "core/shell/errors.h"
#include "core/shell/log.h"
#include "core/store/compression.h"
#include "core/store/doc_saver.h"

#include <QCryptographicHash>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Documents read from the database and handed to one helper at a time, and the bytes that may make up.
constexpr int kBatchDocuments = 100;
constexpr qint64 kBatchBytes = 128LL * 1024 * 1024;
// Files the OLE Packager carries are read as text files up to this size (beyond it, a packaged file is an
// archive or a film far more often than a text).
constexpr qint64 kMaxPackagedTextBytes = 64LL * 1024 * 1024;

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

QSet<xContentKind> ExtractedContentKinds()
{
    return {xContentKind::Word, xContentKind::Sheet, xContentKind::Presentation, xContentKind::Pdf};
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
        if (e.class_name == u"Package"_s && e.size > kMaxPackagedTextBytes)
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

void StoreDocumentTexts(xDbLink &link, const QList<xTextToStore> &texts)
{
    QList<xTextRow> rows;
    rows.reserve(texts.size());
    for (const xTextToStore &t : texts) {
        xTextRow row;
        row.doc_id = t.doc_id;
        row.status = t.result.ok ? kTextOk : kTextFailed;
        row.reason = t.result.reason;
        row.stamp = t.stamp;
        if (t.result.ok) {
            row.body = t.result.text;
            row.body_up = FoldCase(t.result.text);
        }
        rows.append(std::move(row));
    }
    WriteTextRows(link, rows);
}

void StoreDocumentText(xDbLink &link, int doc_id, const QString &stamp, const xExtractResult &result)
{
    StoreDocumentTexts(link, {{doc_id, stamp, result}});
}

int ExtractTexts(xDbLink &link, const QList<xTextWork> &all_work, const xExtractLimits &limits,
                 const std::function<void(int, int)> &progress, const std::function<bool()> &cancelled,
                 const QString &ocr_languages)
{
    QList<xTextWork> work = all_work;
    work.removeIf([](const xTextWork &w) { return ContentKindOfClass(w.class_name) == xContentKind::Image; });
    const int total = int(work.size());
    if (progress)
        progress(0, total);
    if (work.isEmpty())
        return 0;
    const int helpers = std::max(1, limits.helpers > 0 ? limits.helpers : QThread::idealThreadCount());
    // Several helpers share the work in smaller batches, so that all of them stay busy to the end.
    const int batch_documents =
        helpers == 1 ? kBatchDocuments : std::clamp(total / (helpers * 4), 1, kBatchDocuments);
    const qint64 batch_bytes = std::max<qint64>(kBatchBytes / helpers, 16LL * 1024 * 1024);

    // What the helpers' threads hand to this one, which alone uses the database.
    struct Arrived
    {
        xExtractOutcome outcome;
        QString stamp;
        bool pdf = false;
    };
    std::mutex mutex;
    std::condition_variable wake;
    QList<Arrived> arrived;
    int running = 0;
    std::exception_ptr failure;
    std::atomic_bool abort = false;
    const std::function<bool()> stop = [&] { return abort.load() || (cancelled && cancelled()); };
    std::vector<xBackgroundTask> helper_tasks;
    auto join_all = [&] {
        for (const xBackgroundTask &t : helper_tasks)
            t.Wait();
    };

    int done = 0;
    QList<Arrived> to_recognise; // PDFs with pages to recognise, done once every helper has ended
    auto store = [&](const QList<Arrived> &list) {
        QList<xTextToStore> rows;
        for (const Arrived &a : list) {
            const xExtractResult &r = a.outcome.result;
            if (!a.pdf)
                rows.append({a.outcome.doc_id, a.stamp, r});
            else if (!r.ok || !HasPageWithoutText(r.text))
                rows.append({a.outcome.doc_id,
                             RecognisedStamp(a.stamp, QString::fromLatin1(kNothingToRecognise)), r});
            else if (ocr_languages.isEmpty())
                rows.append({a.outcome.doc_id, RecognisedStamp(a.stamp, {}), r});
            else
                to_recognise.append(a);
        }
        StoreDocumentTexts(link, rows);
        done += int(rows.size());
        if (progress && !rows.isEmpty())
            progress(done, total);
    };

    try {
        qsizetype next = 0;
        for (;;) {
            // Batches for the helpers that are free: documents read until the count or the size is reached.
            while (!stop() && next < work.size()) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (running >= helpers || failure)
                        break;
                }
                QList<xExtractJob> jobs;
                auto stamps = std::make_shared<QHash<int, QString>>();
                qint64 bytes = 0;
                while (next < work.size() && jobs.size() < batch_documents && bytes < batch_bytes) {
                    const xTextWork &w = work.at(next++);
                    std::optional<xStoredDocument> doc = ReadStoredDocument(link, w.doc_id);
                    if (!doc)
                        continue; // removed meanwhile
                    bytes += doc->stored.size();
                    stamps->insert(w.doc_id, w.stamp);
                    jobs.append({w.doc_id, doc->compressed, doc->class_name, std::move(doc->stored)});
                }
                if (jobs.isEmpty())
                    continue;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++running;
                }
                helper_tasks.push_back(
                    StartInBackground([&, jobs = std::move(jobs), stamps](xBackgroundTask &) {
                        try {
                            QHash<int, bool> pdf;
                            for (const xExtractJob &j : jobs)
                                pdf.insert(j.doc_id, ContentKindOfClass(j.class_name) == xContentKind::Pdf);
                            RunExtractBatch(
                                jobs, limits,
                                [&](xExtractOutcome &&o) {
                                    const int id = o.doc_id;
                                    std::lock_guard<std::mutex> lock(mutex);
                                    arrived.append({std::move(o), stamps->value(id), pdf.value(id)});
                                    wake.notify_all();
                                },
                                stop);
                        } catch (...) {
                            std::lock_guard<std::mutex> lock(mutex);
                            if (!failure)
                                failure = std::current_exception();
                        }
                        std::lock_guard<std::mutex> lock(mutex);
                        --running;
                        wake.notify_all();
                    }));
            }
            // What arrived is written in one transaction every little while, not one per document.
            QList<Arrived> ready;
            bool finished = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait_for(lock, std::chrono::milliseconds(200),
                              [&] { return arrived.size() >= 64 || running == 0 || failure; });
                ready.swap(arrived);
                finished = running == 0 && (failure || stop() || next >= work.size());
            }
            store(ready);
            if (finished)
                break;
        }
    } catch (...) {
        abort = true;
        join_all();
        throw;
    }
    join_all();
    if (failure)
        std::rethrow_exception(failure);

    for (Arrived &a : to_recognise) {
        std::optional<xStoredDocument> doc = ReadStoredDocument(link, a.outcome.doc_id);
        if (!doc)
            continue;
        const xExtractJob job{a.outcome.doc_id, doc->compressed, doc->class_name, std::move(doc->stored)};
        auto [result, stamp] =
            RecognisePdfRest(job, std::move(a.outcome.result), a.stamp, ocr_languages, cancelled);
        StoreDocumentText(link, a.outcome.doc_id, stamp, result);
        ++done;
        if (progress)
            progress(done, total);
    }
    return done;
}

bool EnsureTextsFolded(xDbLink &link)
{
    return RefoldTexts(link, FoldIdentity(), FoldCase);
}
