// Work off the window's thread, started one way: RunInBackground runs a piece of work and hands its result
// to an object's thread (the window's); StartInBackground runs work on a thread of its own for those that
// wait for it themselves (queues, pools, the scanner); CallOnThreadOf lets such work ask the window's thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The handle of work started in the background; copies share the same work. A default handle has none.
// Every task runs on a thread of its own that holds what the work needs, so work that never returns (a
// device that stops answering) keeps only its thread, and a handle let go never frees what it uses.
class xBackgroundTask
{
public:
    xBackgroundTask() = default;

    bool Valid() const { return state_ != nullptr; }
    // Whether the work has not ended yet.
    bool Running() const;
    // Asks the work to stop early; work that can, polls Cancelled.
    void Cancel();
    bool Cancelled() const;
    // Waits for the end of the work (timeout_ms -1: however long it takes); false on time-out. Not on a
    // thread the work is waiting for (CallOnThreadOf).
    bool Wait(int timeout_ms = -1) const;

    // For the work: fn runs later on the thread of the context the task was started with, unless that
    // context has been destroyed by then or Abandon was called. Progress goes this way. Without a context
    // fn is dropped.
    void Post(std::function<void()> fn) const;
    // On the context's thread: nothing more is delivered to it (neither the result nor what was posted);
    // the work itself runs on.
    void Abandon();
    // On the context's thread: waits for the end of the work and delivers at once what it has left to
    // deliver (what it posted, then its result), for a caller that cannot wait for the event loop.
    void Finish();

    struct State;

private:
    explicit xBackgroundTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;

    friend xBackgroundTask StartBackgroundTask(QObject *context, std::function<void(xBackgroundTask &)> work,
                                               std::function<void()> deliver);
};

// What work run by RunInBackground ended with: its value, or the exception it threw.
template <class R> class xTaskResult
{
public:
    // The value; rethrows the work's exception.
    R Take()
    {
        if (error_)
            std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<R>)
            return std::move(std::get<1>(value_));
    }
    bool Failed() const { return error_ != nullptr; }

    template <class Work> void Run(Work &work, xBackgroundTask &task);

private:
    std::variant<std::monostate, std::conditional_t<std::is_void_v<R>, std::monostate, R>> value_;
    std::exception_ptr error_;
};

// Starts work (given the task's handle) on a thread of its own; deliver, when given, then runs on context's
// thread, unless the context has gone by then. The building block of RunInBackground and StartInBackground.
xBackgroundTask StartBackgroundTask(QObject *context, std::function<void(xBackgroundTask &)> work,
                                    std::function<void()> deliver);

// Runs work() or work(task) on a thread of its own with nothing that work needs from the window's thread,
// then done(xTaskResult &) on context's thread, once, unless context has been destroyed meanwhile (then the
// result is dropped: done may use the context freely). Call it on context's thread.
template <class Work, class Done> xBackgroundTask RunInBackground(QObject *context, Work work, Done done);

// Runs work (given the task's handle) on a thread of its own; the caller waits for it (Wait) or polls it.
inline xBackgroundTask StartInBackground(std::function<void(xBackgroundTask &task)> work)
{
    return StartBackgroundTask(nullptr, std::move(work), {});
}

// From work in the background: runs fn on context's thread and waits for it; an exception fn throws is
// rethrown here. On context's thread itself fn runs at once. context must outlive the call.
template <class Fn> std::invoke_result_t<Fn &> CallOnThreadOf(QObject *context, Fn &&fn);

// ---- templates ---------------------------------------------------------------------------------------

template <class Work> auto CallWork(Work &work, xBackgroundTask &task)
{
    if constexpr (std::is_invocable_v<Work &, xBackgroundTask &>)
        return work(task);
    else
        return work();
}

template <class R> template <class Work> void xTaskResult<R>::Run(Work &work, xBackgroundTask &task)
{
    try {
        if constexpr (std::is_void_v<R>)
            CallWork(work, task);
        else
            value_.template emplace<1>(CallWork(work, task));
    } catch (...) {
        error_ = std::current_exception();
    }
}

template <class Work, class Done> xBackgroundTask RunInBackground(QObject *context, Work work, Done done)
{
    using R = decltype(CallWork(work, std::declval<xBackgroundTask &>()));
    auto result = std::make_shared<xTaskResult<R>>();
    return StartBackgroundTask(
        context, [work = std::move(work), result](xBackgroundTask &task) mutable { result->Run(work, task); },
        [done = std::move(done), result]() mutable { done(*result); });
}

template <class Fn> std::invoke_result_t<Fn &> CallOnThreadOf(QObject *context, Fn &&fn)
{
    using R = std::invoke_result_t<Fn &>;
    if (QThread::currentThread() == context->thread())
        return fn();
    xTaskResult<R> result;
    xBackgroundTask none;
    QMetaObject::invokeMethod(
        context, [&] { result.Run(fn, none); }, Qt::BlockingQueuedConnection);
    return result.Take();
}
