// A thread of its own that works through queued documents of one database with a connection of its own:
// the common part of the background text extraction, text recognition, icon drawing and the document
// list's sharp pictures.
#pragma once

#include "core/db/kinds.h"
#include "core/shell/background.h"

#include <QHash>
#include <QList>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

class xDbLink;

class xDocumentWorker
{
public:
    xDocumentWorker(const xDocumentWorker &) = delete;
    xDocumentWorker &operator=(const xDocumentWorker &) = delete;
    virtual ~xDocumentWorker();

    // Adds documents to the queue (one already queued is not queued twice) and wakes the thread. Returns
    // the documents dropped from a bounded queue to make room (KeepNewestFirst); they are not worked on.
    QList<int> Enqueue(const QList<int> &doc_ids);
    // Whether documents are queued or being worked on.
    bool Busy() const;
    // Waits until nothing is queued or being worked on (the command line, tests); false on time-out.
    bool WaitIdle(int timeout_ms);

    // The key a registry of workers finds a database by: the local folder's canonical path, or the
    // connection string.
    static QString DatabaseKey(bool local, const QString &location);

protected:
    // location is the local database's folder, or a server's connection string. one_at_a_time: Work gets
    // one document, else everything queued so far.
    xDocumentWorker(DataSourceType db_type, const QString &location, bool one_at_a_time);
    // For work only the latest requests matter to (what the user looks at): the document queued last is
    // worked on first, one queued again moves to the front, and beyond max_waiting the oldest are dropped.
    // Called in a derived class's constructor, before Start.
    void KeepNewestFirst(int max_waiting);
    // The last step of a derived class's constructor, and the first of its destructor (the thread calls
    // the derived class's Work, so it must end before that class does). Stop is harmless twice.
    void Start();
    void Stop();
    // Whether Stop was called: long work polls it to end early.
    bool Stopping() const;

    // Runs on the worker's thread with its connection, made on first need and kept while the thread lives.
    virtual void Work(xDbLink &link, const QList<int> &doc_ids) = 0;
    // Work (or making the connection) threw; the documents stay without what the work would have stored.
    virtual void WorkFailed(const QList<int> &doc_ids, const QString &message) = 0;

    const DataSourceType db_type_;
    const QString location_;
    // Guards the queue and the flags, and whatever settings a derived class hands to its thread.
    mutable std::mutex mutex_;

private:
    void Run();

    const bool one_at_a_time_;
    bool newest_first_ = false;
    int max_waiting_ = 0; // 0: no bound
    std::condition_variable wake_;
    QList<int> queue_;
    bool working_ = false;
    bool stop_ = false;
    xBackgroundTask thread_;
};

// The workers of one kind, one per database: a worker adds itself once made and removes itself before it
// stops; the queue entry points find the one working for the database a connection is on.
template <class Worker> class xWorkerRegistry
{
public:
    void Add(Worker *worker, bool local, const QString &location)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers_.insert(xDocumentWorker::DatabaseKey(local, location), worker);
    }
    void Remove(Worker *worker, bool local, const QString &location)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const QString key = xDocumentWorker::DatabaseKey(local, location);
        if (workers_.value(key) == worker)
            workers_.remove(key);
    }
    // Calls use(worker) under the registry's lock when a worker works for that database; the worker
    // cannot end meanwhile.
    template <class Use> void With(bool local, const QString &location, Use &&use)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Worker *worker = workers_.value(xDocumentWorker::DatabaseKey(local, location)))
            use(*worker);
    }

private:
    std::mutex mutex_;
    QHash<QString, Worker *> workers_;
};
