// Window Twait_rec ("Waiting..."): retries taking a locked record every 500 ms until it succeeds
// (the dialog closes with OK) or the user presses "Cancel".
#pragma once

#include <QDialog>
#include <functional>

class QTimer;

class Twait_rec : public QDialog
{
    Q_OBJECT
public:
    explicit Twait_rec(QWidget *parent = nullptr);

    // The attempt: returns true once the record is taken, false (or throws xLockError) while it is
    // still locked. Any other error ends the wait: the dialog closes with Cancel and ErrorMessage()
    // holds the message.
    void SetRetry(std::function<bool()> retry) { retry_ = std::move(retry); }
    QString ErrorMessage() const { return error_; }
    QTimer *Timer() const { return timer_; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void Retry();

    std::function<bool()> retry_;
    QTimer *timer_ = nullptr;
    QString error_;
};
