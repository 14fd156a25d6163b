// Progress and cancellation of a long backup or restore: the worker reports through it, any thread may
// cancel it, and the window or the command line shows what it reports.
#pragma once

#include "core/shell/errors.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

// Thrown when the work was cancelled; everything written so far has been removed.
class xCancelled : public xError
{
public:
    using xError::xError;
};

class xJobControl
{
public:
    // Called with the share done (0..100) and what is being done; on the worker's thread (or a helper
    // thread of it), so a window must hand the figures over to its own thread.
    using Reporter = std::function<void(int percent, const QString &stage)>;

    xJobControl() = default;
    explicit xJobControl(Reporter reporter) : reporter_(std::move(reporter)) {}

    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    // Throws xCancelled when Cancel was called.
    void Check() const;

    // The next stage covers the share from..to of the whole work.
    void Stage(const QString &stage, int from, int to);
    // done of total within the current stage (reported only when the whole percentage changes).
    void Progress(qint64 done, qint64 total);

private:
    Reporter reporter_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    QString stage_;
    int from_ = 0, to_ = 100, last_ = -1;
};

// Checks and reports through a job that may be absent.
inline void CheckJob(const xJobControl *job)
{
    if (job)
        job->Check();
}
