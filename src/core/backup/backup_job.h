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

// Where the work stands.
struct xJobProgress
{
    int permille = 0;   // of the whole work, 0..1000
    QString stage;      // what is being done ("Writing the backup")
    qint64 done = 0;    // of the current stage
    qint64 total = 0;   // of the current stage
    bool bytes = false; // done and total count bytes (else rows)
};

class xJobControl
{
public:
    // Called whenever the share done grows by a thousandth or a stage begins; on the worker's thread (or a
    // helper thread of it), so a window must hand the figures over to its own thread.
    using Reporter = std::function<void(const xJobProgress &)>;

    xJobControl() = default;
    explicit xJobControl(Reporter reporter) : reporter_(std::move(reporter)) {}

    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }
    // Throws xCancelled when Cancel was called.
    void Check() const;

    // The next stage covers the share from..to (percent) of the whole work; its figures count bytes or rows.
    void Stage(const QString &stage, int from, int to, bool bytes = true);
    // done of total within the current stage.
    void Progress(qint64 done, qint64 total);

private:
    Reporter reporter_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    xJobProgress now_;
    int from_ = 0, to_ = 1000, last_ = -1;
};

// Checks and reports through a job that may be absent.
inline void CheckJob(const xJobControl *job)
{
    if (job)
        job->Check();
}

// "1.2 GB of 5.0 GB" (or "300 of 4,000 rows"): the figures of a stage as the window and the command line show
// them.
QString ProgressFigures(const xJobProgress &p);
