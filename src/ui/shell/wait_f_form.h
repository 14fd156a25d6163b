// Busy window Twait_f ("Please, wait...") and BusyScope, the pattern every long operation follows:
// hourglass cursor, the busy window shown and painted at once, then both undone, also on an error;
// RunWithBusyWindow, the same around work off the window's thread, and RunWithDialog for a dialog of
// one's own (a progress bar) that stays up while such work runs.
#pragma once

#include "core/shell/background.h"
#include "core/shell/errors.h"
#include "ui/shell/lang_dialog.h"

#include <functional>
#include <memory>
#include <optional>

class QLabel;

class Twait_f : public xLangDialog
{
    Q_OBJECT
public:
    explicit Twait_f(QWidget *parent = nullptr);

    // Shows the window without blocking and paints it before returning.
    void ShowNow();
    // Whether RunWithBusyWindow is showing it (it cannot be closed meanwhile).
    bool Holding() const { return holding_; }

    // Escape and closing do nothing while work is waited for.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class BusyWindowUse;
    bool holding_ = false;
};

// Remembers the cursor, sets the hourglass and shows the busy window (when one is given) for its lifetime.
// Close() ends it early, as callers do before they report an error.
class BusyScope
{
public:
    explicit BusyScope(Twait_f *wait_f = nullptr);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    void Close();

private:
    Twait_f *wait_f_;
    bool open_ = true;
};

// Shows dialog modally until the work that start(context, end) starts calls end on context's thread. The
// dialog's own loop runs meanwhile: the program's windows keep painting and take no input. A dialog closed
// before (Escape, its close button) calls closed, which may ask the work to stop, and shows again.
void ExecWhileWorking(
    QDialog *dialog, const std::function<xBackgroundTask(QObject *context, std::function<void()> end)> &start,
    const std::function<void()> &closed = {});

// Runs work() or work(task) off the window's thread (RunInBackground) while dialog shows (ExecWhileWorking),
// and returns its result once it has ended, or rethrows its exception. What the work posts (task.Post) is
// run on this thread meanwhile; calls it makes with CallOnThreadOf are served.
template <class Work> auto RunWithDialog(QDialog *dialog, Work work, const std::function<void()> &closed = {})
{
    using R = decltype(CallWork(work, std::declval<xBackgroundTask &>()));
    std::optional<xTaskResult<R>> outcome;
    ExecWhileWorking(
        dialog,
        [&](QObject *context, std::function<void()> end) {
            return RunInBackground(context, std::move(work), [&outcome, end](xTaskResult<R> &result) {
                outcome.emplace(std::move(result));
                end();
            });
        },
        closed);
    if (!outcome)
        throw xError(QStringLiteral("The work was broken off before it ended."));
    return outcome->Take();
}

// The busy window in use by RunWithBusyWindow: wait_f, or one of its own when none is given or it is in use
// already, that cannot be closed; the hourglass meanwhile.
class BusyWindowUse
{
public:
    explicit BusyWindowUse(Twait_f *wait_f);
    ~BusyWindowUse();
    BusyWindowUse(const BusyWindowUse &) = delete;
    BusyWindowUse &operator=(const BusyWindowUse &) = delete;

    Twait_f *Window() const { return wait_f_; }

private:
    std::unique_ptr<Twait_f> own_;
    Twait_f *wait_f_;
    bool was_shown_;
};

// RunWithDialog with the busy window, for work the user waits for.
template <class Work> auto RunWithBusyWindow(Twait_f *wait_f, Work work)
{
    const BusyWindowUse use(wait_f);
    return RunWithDialog(use.Window(), std::move(work));
}
