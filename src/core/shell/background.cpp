// Work off the window's thread: a thread per task, the handle's shared state, and the delivery of what the
// work posts to the context's thread through a receiver that dies with the context.
#include "core/shell/background.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

// At the end of the run, work still running is asked to stop and given this long to do so.
constexpr auto kEndOfRunWait = std::chrono::seconds(3);

} // namespace

struct xBackgroundTask::State
{
    mutable std::mutex mutex;
    std::condition_variable ended_cv;
    bool ended = false;
    std::atomic<bool> cancel{false};
    // Lives on the context's thread as its child; null without a context, once the context is gone, after
    // Abandon and after the result was delivered. Guarded by mutex, so it is never posted to while it dies.
    QObject *receiver = nullptr;
};

namespace {

// The tasks still running, for the end of the run.
std::mutex g_running_mutex;
std::condition_variable g_running_cv;
std::set<std::shared_ptr<xBackgroundTask::State>> g_running;
bool g_end_registered = false;

// Before the application object goes, running work is asked to stop and waited for a moment, so none of
// it is still inside the libraries while they are torn down; work that does not end is left to the exit.
void EndOfRun()
{
    std::unique_lock lock(g_running_mutex);
    g_end_registered = false;
    for (const auto &state : g_running)
        state->cancel = true;
    g_running_cv.wait_for(lock, kEndOfRunWait, [] { return g_running.empty(); });
}

class xTaskReceiver : public QObject
{
public:
    xTaskReceiver(QObject *context, std::shared_ptr<xBackgroundTask::State> state)
        : QObject(context), state_(std::move(state))
    {
    }
    ~xTaskReceiver() override
    {
        std::lock_guard lock(state_->mutex);
        if (state_->receiver == this)
            state_->receiver = nullptr;
    }

private:
    std::shared_ptr<xBackgroundTask::State> state_;
};

// Takes the receiver out of the state; it is deleted by the caller, on its thread.
QObject *TakeReceiver(xBackgroundTask::State &state)
{
    std::lock_guard lock(state.mutex);
    QObject *receiver = state.receiver;
    state.receiver = nullptr;
    return receiver;
}

} // namespace

xBackgroundTask StartBackgroundTask(QObject *context, std::function<void(xBackgroundTask &)> work,
                                    std::function<void()> deliver)
{
    auto state = std::make_shared<xBackgroundTask::State>();
    if (context)
        state->receiver = new xTaskReceiver(context, state);
    {
        std::lock_guard lock(g_running_mutex);
        if (!g_end_registered && QCoreApplication::instance()) {
            qAddPostRoutine(EndOfRun);
            g_end_registered = true;
        }
        g_running.insert(state);
    }
    std::thread([state, work = std::move(work), deliver = std::move(deliver)]() mutable {
        xBackgroundTask task(state);
        work(task);
        // What the work holds goes before its end is told: a waiting owner may free what it refers to.
        work = nullptr;
        if (deliver) {
            task.Post([state, deliver = std::move(deliver)] {
                deliver();
                // The context may have gone in deliver, and its receiver with it.
                if (QObject *receiver = TakeReceiver(*state))
                    receiver->deleteLater();
            });
            deliver = nullptr;
        }
        {
            std::lock_guard lock(state->mutex);
            state->ended = true;
        }
        state->ended_cv.notify_all();
        std::lock_guard lock(g_running_mutex);
        g_running.erase(state);
        g_running_cv.notify_all();
    }).detach();
    return xBackgroundTask(state);
}

bool xBackgroundTask::Running() const
{
    if (!state_)
        return false;
    std::lock_guard lock(state_->mutex);
    return !state_->ended;
}

void xBackgroundTask::Cancel()
{
    if (state_)
        state_->cancel = true;
}

bool xBackgroundTask::Cancelled() const
{
    return state_ && state_->cancel;
}

bool xBackgroundTask::Wait(int timeout_ms) const
{
    if (!state_)
        return true;
    std::unique_lock lock(state_->mutex);
    if (timeout_ms < 0) {
        state_->ended_cv.wait(lock, [this] { return state_->ended; });
        return true;
    }
    return state_->ended_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                     [this] { return state_->ended; });
}

void xBackgroundTask::Post(std::function<void()> fn) const
{
    if (!state_)
        return;
    std::lock_guard lock(state_->mutex);
    if (state_->receiver)
        QMetaObject::invokeMethod(state_->receiver, std::move(fn), Qt::QueuedConnection);
}

void xBackgroundTask::Abandon()
{
    if (!state_)
        return;
    // Deleting the receiver drops what is queued for it.
    delete TakeReceiver(*state_);
}

void xBackgroundTask::Finish()
{
    if (!state_)
        return;
    Wait();
    QObject *receiver = nullptr;
    {
        std::lock_guard lock(state_->mutex);
        receiver = state_->receiver;
    }
    if (receiver)
        QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
}
