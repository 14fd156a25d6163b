// Files made ready for import on worker threads while the caller stores them: the reading, decoding,
// encoding, icons and compression of several files at once, handed back in the order they were added.
#pragma once

#include "core/shell/background.h"
#include "core/store/doc_create.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class xPreparePool
{
public:
    using Prepare = std::function<xPreparedDocument(const QString &path)>;

    // A prepared file, or the message of why it could not be prepared.
    struct Result
    {
        QString path;
        std::optional<xPreparedDocument> doc;
        QString error;
    };

    // Prepared content waiting to be taken is kept below this (a file larger than it still goes, alone).
    static constexpr qint64 kMaxWaitingBytes = 128LL * 1024 * 1024;

    // threads workers (0: one per processor core; -1: none, every file is prepared by Take on the caller's
    // thread). At most `ahead` files (0: twice the workers) are in work or waiting to be taken at a time, so
    // the memory held stays bounded however many files are added.
    explicit xPreparePool(Prepare prepare, int threads = 0, int ahead = 0);
    // Waits for the files in work; what was not taken is dropped.
    ~xPreparePool();
    xPreparePool(const xPreparePool &) = delete;
    xPreparePool &operator=(const xPreparePool &) = delete;

    // Queues a file; never waits.
    void Add(const QString &path);
    // Files added and not taken yet.
    int Pending() const;
    // The oldest file added and not taken, once it is prepared (waits for it). Pending() must be > 0.
    Result Take();
    // Drops every file not taken (files in work are finished first and dropped).
    void Clear();

    // The workers a pool of `threads` (as the constructor takes it) runs.
    static int WorkerCount(int threads);

private:
    struct Item
    {
        QString path;
        bool done = false;
        std::optional<xPreparedDocument> doc;
        QString error;
        qint64 bytes = 0;
    };

    void Work();
    static void Run(const Prepare &prepare, Item &item);

    Prepare prepare_;
    int ahead_;
    mutable std::mutex mutex_;
    std::condition_variable work_;            // a file can be started, or the pool ends
    std::condition_variable ready_;           // a file is prepared
    std::deque<std::shared_ptr<Item>> items_; // in the order added; the front is taken next
    int started_ = 0;                         // items_ [0, started_) are in work or done
    qint64 waiting_bytes_ = 0;                // of the prepared files not taken
    bool stop_ = false;
    std::vector<xBackgroundTask> workers_;
};
