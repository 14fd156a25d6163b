// Background text extraction: the listener for stored content and the indexer thread of one database.
#include "core/search/text_queue.h"

#include "core/db/db_link.h"
#include "core/db/text_table.h"
#include "core/search/recognition_queue.h"
#include "core/search/text_store.h"
#include "core/shell/log.h"
#include "core/store/content_stored.h"

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

xWorkerRegistry<xTextIndexer> g_indexers;

// Queued first by every indexer: the documents stored since their text was last made, whatever queued them
// (a run that ended first, the program's own start-up import on a connection opened again meanwhile).
constexpr int kWithoutText = -1;

} // namespace

void ListenForStoredContent()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ListenToStoredContent(
            [](xDbLink &link, const QList<int> &doc_ids) {
                g_indexers.With(link.IsLocal(), link.Location(),
                                [&](xTextIndexer &indexer) { indexer.Enqueue(doc_ids); });
            },
            QueueTextRecognition);
    });
}

xExtractLimits BackgroundExtractLimits()
{
    xExtractLimits limits;
    limits.cpu_seconds = 30;
    limits.helpers = 1; // the user's programs keep the other cores
    return limits;
}

xTextIndexer::xTextIndexer(DataSourceType db_type, const QString &location)
    : xDocumentWorker(db_type, location, false)
{
    ListenForStoredContent();
    g_indexers.Add(this, db_type == DataSourceType::Local, location);
    Start();
    Enqueue({kWithoutText});
}

xTextIndexer::~xTextIndexer()
{
    g_indexers.Remove(this, db_type_ == DataSourceType::Local, location_);
    Stop();
}

void xTextIndexer::Work(xDbLink &link, const QList<int> &queued)
{
    QSet<int> ids(queued.begin(), queued.end());
    // Pictures found without text are left to the search that needs them, as before.
    QSet<int> found;
    if (ids.remove(kWithoutText)) {
        try {
            const QList<int> without = DocumentsWithoutText(link);
            found = QSet<int>(without.begin(), without.end());
            ids.unite(found);
        } catch (const xError &e) {
            // A database without text tables (opened read-only): the queued documents still go on.
            LogLine(u"Documents without text not looked up: "_s + e.message());
        }
    }
    // PDFs get their pages without text recognised when recognition runs for this database; pictures are
    // the recognizer's, which reads them unless their text is current.
    const QString languages = RunningRecognitionLanguages(link);
    const QVector<xTextEntry> entries = LoadTextEntries(link, std::nullopt, false, true, ids);
    QSet<int> pictures;
    for (const xTextEntry &e : entries)
        if (ContentKindOfClass(e.class_name) == xContentKind::Image && !found.contains(e.doc_id))
            pictures.insert(e.doc_id);
    QueueTextRecognition(link, QList<int>(pictures.begin(), pictures.end()));
    const QList<xTextWork> work = PendingTextWork(entries, ExtractedContentKinds(), false, languages);
    ExtractTexts(
        link, work, BackgroundExtractLimits(), {}, [this] { return Stopping(); }, languages);
}

void xTextIndexer::WorkFailed(const QList<int> &, const QString &message)
{
    LogLine(u"Background text extraction failed: "_s + message);
}
