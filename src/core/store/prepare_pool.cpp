// xPreparePool: worker threads that prepare added files in order, within a bound on the files in work or
// waiting and on the bytes they hold, and hand them back oldest first.
#include "core/store/prepare_pool.h"

#include "core/shell/errors.h"

#include <QThread>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

// A negative count gives no workers, and Take then prepares each file on the caller's thread; zero
// gives one worker per core, at least one whatever idealThreadCount reports.
int xPreparePool::WorkerCount(int threads)
{
    if (threads < 0)
        return 0;
    return threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
}

xPreparePool::xPreparePool(Prepare prepare, int threads, int ahead) : prepare_(std::move(prepare))
{
    const int workers = WorkerCount(threads);
    // With 4 workers and ahead 0 the bound is 8 files; with no workers it is 2, though no worker
    // then reads it.
    ahead_ = ahead > 0 ? ahead : std::max(2, 2 * workers);
    for (int i = 0; i < workers; ++i)
        workers_.push_back(StartInBackground([this](xBackgroundTask &) { Work(); }));
}

xPreparePool::~xPreparePool()
{
    {
        std::lock_guard lock(mutex_);
        // stop_ is set under the lock so that a worker between its check and its wait cannot miss
        // the wake.
        stop_ = true;
    }
    work_.notify_all();
    // Each worker returns at its next wait; a file already in Run is finished first.
    for (const xBackgroundTask &worker : workers_)
        worker.Wait();
}

void xPreparePool::Add(const QString &path)
{
    {
        std::lock_guard lock(mutex_);
        auto item = std::make_shared<Item>();
        item->path = path;
        items_.push_back(std::move(item));
    }
    work_.notify_one();
}

int xPreparePool::Pending() const
{
    std::lock_guard lock(mutex_);
    return int(items_.size());
}

void xPreparePool::Run(const Prepare &prepare, Item &item)
{
    try {
        // Runs without the lock; the caller holds the Item by shared_ptr, so its removal from
        // items_ does not free it mid-run.
        item.doc = prepare(item.path);
        // Stored content plus decoded image is what kMaxWaitingBytes bounds; a failed file keeps
        // 0.
        item.bytes = item.doc->content.stored.size() + item.doc->content.image.sizeInBytes();
    } catch (const xError &e) {
        item.error = e.message();
    } catch (const std::exception &e) {
        item.error = QString::fromLocal8Bit(e.what());
    }
}

void xPreparePool::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The next file in order starts while the files in work or waiting stay within both bounds.
        work_.wait(lock, [this] {
            // started_ below items_.size() means an added file is unstarted; started_ below ahead_
            // caps files in work or waiting.
            return stop_ || (started_ < int(items_.size()) && started_ < ahead_ &&
                             (waiting_bytes_ < kMaxWaitingBytes || started_ == 0));
        });
        if (stop_)
            return;
        // started_ indexes the first unstarted item, because Take pops the front and lowers
        // started_ with it.
        std::shared_ptr<Item> item = items_[started_++];
        lock.unlock();
        Run(prepare_, *item);
        lock.lock();
        // done and waiting_bytes_ change under the lock so Take and Clear see them together with
        // the wake on ready_.
        item->done = true;
        waiting_bytes_ += item->bytes;
        ready_.notify_all();
    }
}

xPreparePool::Result xPreparePool::Take()
{
    std::unique_lock lock(mutex_);
    if (items_.empty())
        throw xError(u"There is no file to take"_s);
    std::shared_ptr<Item> item;
    if (workers_.empty()) {
        item = items_.front();
        items_.pop_front();
        lock.unlock();
        Run(prepare_, *item);
    } else {
        // Only the front file is awaited, so files finished later wait behind it and order is
        // kept.
        ready_.wait(lock, [this] { return items_.front()->done; });
        item = items_.front();
        items_.pop_front();
        // The taken file was a started one, so the count and its bytes drop and a waiting worker
        // may start another file.
        --started_;
        waiting_bytes_ -= item->bytes;
        lock.unlock();
        work_.notify_all();
    }
    return Result{item->path, std::move(item->doc), item->error};
}

void xPreparePool::Clear()
{
    std::unique_lock lock(mutex_);
    // Files not started go at once; those in work are waited for.
    items_.erase(items_.begin() + started_, items_.end());
    // Only started items remain here, and each is waited on until its worker marks it done.
    ready_.wait(lock, [this] {
        return std::all_of(items_.begin(), items_.end(), [](const auto &item) { return item->done; });
    });
    // Resetting started_ and waiting_bytes_ with the items keeps started_ a valid index for the
    // next Add.
    items_.clear();
    started_ = 0;
    waiting_bytes_ = 0;
}
