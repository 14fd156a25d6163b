// Background text recognition: a registry of runners by database, the queue entry point, the runner's
// thread with its own connection, and the one place where a recognised text is kept.
#include "core/search/recognition_queue.h"

#include "core/db/db_link.h"
#include "core/db/text_table.h"
#include "core/search/text_queue.h"
#include "core/shell/log.h"
#include "core/shell/reg_vals.h"
#include "core/store/doc_saver.h"

using namespace Qt::StringLiterals;

namespace {

// Recognizers are registered by whether the database is local and by its location; every lookup
// below uses that pair.
xWorkerRegistry<xTextRecognizer> g_recognizers;

} // namespace

void QueueTextRecognition(xDbLink &link, const QList<int> &doc_ids)
{
    if (doc_ids.isEmpty())
        return;
    // An empty list returns early. Otherwise the ids go to the recognizer that the registry holds
    // for this link's database.
    g_recognizers.With(link.IsLocal(), link.Location(), [&](xTextRecognizer &r) { r.Enqueue(doc_ids); });
}

void StoreRecognisedText(xDbLink &link, int doc_id, const QString &stamp, const QString &languages,
                         const xRecognitionResult &result)
{
    // The stored stamp combines the document's stamp with the languages. A failure is stored as
    // well, with its reason, and so is not retried while that stamp stays current.
    StoreDocumentText(link, doc_id, RecognisedStamp(stamp, languages),
                      result.ok ? xExtractResult::Text(result.text) : xExtractResult::Failure(result.reason));
    if (result.ok)
        LogLine(u"Recognised text of document %1: %2 characters"_s.arg(doc_id).arg(result.text.size()));
    else
        LogLine(u"No text recognised in document %1: %2"_s.arg(doc_id).arg(result.reason));
}

namespace {

// Recognises one picture of work; nothing when it was removed or the recognition was stopped.
std::optional<xRecognitionResult> RecogniseOne(xDbLink &link, const xTextWork &w, const QString &languages,
                                               const std::function<bool()> &cancelled)
{
    // A document no longer stored yields nothing, so nothing is written for it.
    const std::optional<xStoredDocument> doc = ReadStoredDocument(link, w.doc_id);
    if (!doc)
        return std::nullopt;
    xRecognitionResult r =
        RecogniseStoredContent(doc->stored, doc->compressed, doc->class_name, languages, cancelled);
    // A result finished after cancellation may be partial, so it is dropped rather than stored.
    if (cancelled && cancelled())
        return std::nullopt; // cut short: a later run reads it
    return r;
}

// The text stored for a document, as a recognition result.
xRecognitionResult StoredText(xDbLink &link, int doc_id)
{
    // No stored row, or a status other than kTextOk, becomes a failure carrying the stored reason.
    const std::optional<xStoredText> text = ReadStoredText(link, doc_id);
    if (!text)
        return xRecognitionResult::Failure(u"No text was stored"_s);
    if (text->status == kTextOk)
        return xRecognitionResult::Text(text->body);
    return xRecognitionResult::Failure(text->reason);
}

} // namespace

int RecogniseTexts(xDbLink &link, const QList<xTextWork> &work, const QString &languages,
                   const std::function<void(int, int)> &progress, const std::function<bool()> &cancelled)
{
    // Only Image-kind work is kept. Progress is reported as (0, total) first, then after each
    // stored result. Removed documents are skipped without counting, so the returned count can end
    // below total.
    QList<xTextWork> pictures = work;
    pictures.removeIf(
        [](const xTextWork &w) { return ContentKindOfClass(w.class_name) != xContentKind::Image; });
    int done = 0;
    const int total = int(pictures.size());
    if (progress)
        progress(0, total);
    for (const xTextWork &w : pictures) {
        if (cancelled && cancelled())
            break;
        const std::optional<xRecognitionResult> r = RecogniseOne(link, w, languages, cancelled);
        if (!r)
            continue;
        StoreRecognisedText(link, w.doc_id, w.stamp, languages, *r);
        ++done;
        if (progress)
            progress(done, total);
    }
    return done;
}

QString OcrLanguages(const xRegValues &settings)
{
    QString languages = settings.AsString(u"ocr_langs"_s);
    // A blank setting falls back to the defaults. UsableOcrLanguages may still leave nothing,
    // which MakeTextRecognizer treats as "no recognizer".
    if (languages.trimmed().isEmpty())
        languages = QString::fromLatin1(kDefaultOcrLanguages);
    return UsableOcrLanguages(languages);
}

QString RunningRecognitionLanguages(xDbLink &link)
{
    QString languages;
    // languages stays empty unless the registry calls back with a recognizer for this database.
    g_recognizers.With(link.IsLocal(), link.Location(),
                       [&](const xTextRecognizer &r) { languages = r.Languages(); });
    return languages;
}

xTextRecognizer::xTextRecognizer(DataSourceType db_type, const QString &location, const QString &languages)
    : xDocumentWorker(db_type, location, true), languages_(UsableOcrLanguages(languages))
{
    // It listens for stored content and registers before Start, so both are in place when the
    // thread begins work.
    ListenForStoredContent();
    g_recognizers.Add(this, db_type == DataSourceType::Local, location);
    Start();
}

xTextRecognizer::~xTextRecognizer()
{
    // Unregistering before Stop keeps QueueTextRecognition from reaching this recognizer while it
    // shuts down.
    g_recognizers.Remove(this, db_type_ == DataSourceType::Local, location_);
    Stop();
}

void xTextRecognizer::SetListener(Listener listener)
{
    // The lock is needed because Tell reads the listener from the worker thread.
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

xRecognitionResult xTextRecognizer::ProcessDocument(xDbLink &link, int doc_id)
{
    auto stopped = [this] { return Stopping(); };
    const QVector<xTextEntry> entries = LoadTextEntries(link, std::nullopt, false, true, QSet<int>{doc_id});
    if (entries.isEmpty())
        return xRecognitionResult::Failure(u"The document no longer exists"_s);
    const xTextEntry &e = entries.first();
    const xContentKind kind = ContentKindOfClass(e.class_name);
    if (kind != xContentKind::Image && kind != xContentKind::Pdf)
        return xRecognitionResult::Failure(u"The document is not a picture"_s);
    // Queued twice (by its creation and by the extraction's queue) or read by a search meanwhile.
    if (e.status != 0 && TextIsCurrent(kind, e.stored_stamp, e.stamp, languages_))
        return StoredText(link, doc_id);
    const xTextWork work{doc_id, e.class_name, e.stamp};
    // A PDF goes through the extraction path with the recognition languages, and the result is
    // read back from storage.
    if (kind == xContentKind::Pdf) {
        ExtractTexts(link, {work}, BackgroundExtractLimits(), {}, stopped, languages_);
        return StoredText(link, doc_id);
    }
    const std::optional<xRecognitionResult> r = RecogniseOne(link, work, languages_, stopped);
    if (!r)
        return xRecognitionResult::Failure(u"Text recognition was stopped"_s);
    StoreRecognisedText(link, doc_id, e.stamp, languages_, *r);
    return *r;
}

void xTextRecognizer::Work(xDbLink &link, const QList<int> &doc_ids)
{
    // A recognition cut short by the end of the run stores nothing; the next run may do it.
    for (int doc_id : doc_ids)
        Tell(doc_id, ProcessDocument(link, doc_id));
}

void xTextRecognizer::WorkFailed(const QList<int> &doc_ids, const QString &message)
{
    // A failure leaves the document without text; the reason goes to the log, never to a box.
    for (int doc_id : doc_ids) {
        LogLine(u"Text recognition of document %1 failed: %2"_s.arg(doc_id).arg(message));
        Tell(doc_id, xRecognitionResult::Failure(message));
    }
}

void xTextRecognizer::Tell(int doc_id, const xRecognitionResult &result)
{
    // The listener is copied under the lock and called outside it, so it may call SetListener
    // without deadlocking.
    Listener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listener = listener_;
    }
    if (listener)
        listener(doc_id, result);
}

std::unique_ptr<xTextRecognizer> MakeTextRecognizer(const xRegValues &settings, DataSourceType db_type,
                                                    const QString &location)
{
    // Returns null when recognition is switched off or no usable language remains.
    if (!settings.AsBoolean(u"ocr_images"_s))
        return nullptr;
    const QString languages = OcrLanguages(settings);
    if (languages.isEmpty())
        return nullptr;
    return std::make_unique<xTextRecognizer>(db_type, location, languages);
}
