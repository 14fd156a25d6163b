// The queue, thread and connection of a background worker over one database's documents.
#include "core/db/doc_worker.h"

#include "core/db/db_link.h"
#include "core/shell/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

xDocumentWorker::xDocumentWorker(DataSourceType db_type, const QString &location, bool one_at_a_time)
    : db_type_(db_type), location_(location), one_at_a_time_(one_at_a_time)
{
}

xDocumentWorker::~xDocumentWorker()
{
    Stop();
}

QString xDocumentWorker::DatabaseKey(bool local, const QString &location)
{
    if (!local)
        return u"server:"_s + location;
    const QFileInfo fi(location);
    // An existing folder is keyed by its canonical path, so two spellings of one folder find one
    // worker; a folder not yet made is keyed by its absolute path.
    return u"local:"_s + QDir::cleanPath(fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath());
}

void xDocumentWorker::KeepNewestFirst(int max_waiting)
{
    std::lock_guard<std::mutex> lock(mutex_);
    newest_first_ = true;
    max_waiting_ = max_waiting;
}

void xDocumentWorker::Start()
{
    thread_ = StartInBackground([this](xBackgroundTask &) { Run(); });
}

void xDocumentWorker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    // Notified after the lock is released; Wait then blocks until Run has left its loop.
    wake_.notify_all();
    thread_.Wait();
}

bool xDocumentWorker::Stopping() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

QList<int> xDocumentWorker::Enqueue(const QList<int> &doc_ids)
{
    QList<int> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A bulk import queues thousands: membership is looked up in a set, not by walking the queue.
        QSet<int> queued(queue_.cbegin(), queue_.cend());
        for (int id : doc_ids) {
            if (!queued.contains(id)) {
                queued.insert(id);
                queue_.append(id);
            } else if (newest_first_) {
                queue_.removeOne(id);
                queue_.append(id);
            }
        }
        // The oldest sit at the front: with max_waiting 3 and 5 queued, the first 2 are dropped
        // and returned.
        if (max_waiting_ > 0 && queue_.size() > max_waiting_) {
            dropped = queue_.first(queue_.size() - max_waiting_);
            queue_.remove(0, dropped.size());
        }
    }
    wake_.notify_all();
    return dropped;
}

bool xDocumentWorker::Busy() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return working_ || !queue_.isEmpty();
}

bool xDocumentWorker::WaitIdle(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                          [this] { return !working_ && queue_.isEmpty(); });
}

void xDocumentWorker::Run()
{
    std::shared_ptr<xDbLink> link;
    for (;;) {
        QList<int> ids;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Stop wins over queued documents, which then stay unworked.
            wake_.wait(lock, [this] { return stop_ || !queue_.isEmpty(); });
            if (stop_)
                break;
            if (one_at_a_time_)
                ids.append(newest_first_ ? queue_.takeLast() : queue_.takeFirst());
            else
                ids.swap(queue_);
            if (newest_first_ && !one_at_a_time_)
                std::reverse(ids.begin(), ids.end());
            // Set under the same lock as the take, so Busy and WaitIdle never see an empty queue
            // with nothing marked as working.
            working_ = true;
        }
        try {
            if (!link)
                link = xDbLink::Private(db_type_, location_);
            Work(*link, ids);
        } catch (const xError &e) {
            WorkFailed(ids, e.message());
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            working_ = false;
        }
        // Wakes WaitIdle, which waits for an empty queue with no work running.
        wake_.notify_all();
    }
    // The connection is released on the worker's own thread, before the thread ends.
    link.reset();
}
