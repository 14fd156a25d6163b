// Background text extraction: the queue entry point and the indexer thread of one database.
#include "core/search/text_queue.h"

#include "core/db/db_link.h"
#include "core/ocr/recognition_queue.h"
#include "core/search/text_store.h"
#include "core/shell/log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QString DatabaseKey(bool local, const QString &location)
{
    if (!local)
        return u"server:"_s + location;
    const QFileInfo fi(location);
    return u"local:"_s + QDir::cleanPath(fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath());
}

std::mutex g_registry_mutex;
QHash<QString, xTextIndexer *> g_indexers;

} // namespace

void QueueTextExtraction(xDbLink &link, const QList<int> &doc_ids)
{
    if (doc_ids.isEmpty())
        return;
    try {
        ForgetDocumentTexts(link, doc_ids);
    } catch (const xError &e) {
        // A database without text tables has nothing to forget; the search reports what it misses.
        LogLine(u"Stored text not dropped: "_s + e.message());
    }
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    if (xTextIndexer *indexer = g_indexers.value(DatabaseKey(link.IsLocal(), link.Location())))
        indexer->Enqueue(doc_ids);
}

xTextIndexer::xTextIndexer(int db_type, const QString &location, QObject *parent)
    : QObject(parent), db_type_(db_type), location_(location)
{
    // The background work uses less processor time per document than a search the user waits for.
    limits_.cpu_seconds = 30;
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        g_indexers.insert(DatabaseKey(db_type == 1, location), this);
    }
    thread_ = std::thread([this] { Run(); });
}

xTextIndexer::~xTextIndexer()
{
    {
        std::lock_guard<std::mutex> lock(g_registry_mutex);
        const QString key = DatabaseKey(db_type_ == 1, location_);
        if (g_indexers.value(key) == this)
            g_indexers.remove(key);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void xTextIndexer::Enqueue(const QList<int> &doc_ids)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int id : doc_ids)
            if (!queue_.contains(id))
                queue_.append(id);
    }
    wake_.notify_all();
}

void xTextIndexer::SetLimits(const xExtractLimits &limits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    limits_ = limits;
}

bool xTextIndexer::Busy() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return working_ || !queue_.isEmpty();
}

bool xTextIndexer::WaitIdle(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                          [this] { return !working_ && queue_.isEmpty(); });
}

void xTextIndexer::Run()
{
    std::shared_ptr<xDbLink> link;
    for (;;) {
        QList<int> ids;
        xExtractLimits limits;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.isEmpty(); });
            if (stop_)
                break;
            ids.swap(queue_);
            working_ = true;
            limits = limits_;
        }
        try {
            // A connection of this thread's own, kept while the indexer lives.
            if (!link)
                link = db_type_ == 1 ? xDbLink::LocalPrivate(location_) : xDbLink::Server(location_);
            // PDFs get their pages without text recognised when recognition runs for this database;
            // pictures are the recognizer's, which reads them unless their text is current.
            const QString languages = RunningRecognitionLanguages(*link);
            const QVector<xTextEntry> entries =
                LoadTextEntries(*link, std::nullopt, false, true, QSet<int>(ids.begin(), ids.end()));
            QSet<int> pictures;
            for (const xTextEntry &e : entries)
                if (ContentKindOfClass(e.class_name) == xContentKind::Image)
                    pictures.insert(e.doc_id);
            QueueTextRecognition(*link, QList<int>(pictures.begin(), pictures.end()));
            const QList<xTextWork> work = PendingTextWork(
                entries, {xContentKind::Word, xContentKind::Sheet, xContentKind::Pdf}, false, languages);
            ExtractTexts(
                *link, work, limits, [this](int done, int total) { emit Progress(done, total); },
                [this] {
                    std::lock_guard<std::mutex> lock(mutex_);
                    return stop_;
                },
                languages);
        } catch (const xError &e) {
            LogLine(u"Background text extraction failed: "_s + e.message());
            emit Failed(e.message());
        }
        bool idle = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            working_ = false;
            idle = queue_.isEmpty();
        }
        wake_.notify_all();
        if (idle)
            emit Idle();
    }
    link.reset();
}
