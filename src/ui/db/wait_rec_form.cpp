// Window Twait_rec: the 500 ms retry loop around a locked record.
#include "ui/db/wait_rec_form.h"

#include "core/db/db_link.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Twait_rec::Twait_rec(QWidget *parent) : QDialog(parent)
{
    // A name the language code can find this window by.
    setObjectName(u"wait_rec"_s);
    setWindowTitle(u"Waiting..."_s);
    setModal(true);

    auto *text = new QLabel(u"Record locked by another user. Waiting for release..."_s, this);
    text->setObjectName(u"Label1"_s);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"Button1"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    timer_ = new QTimer(this);
    timer_->setObjectName(u"Timer1"_s);
    // Each 500 ms tick calls Retry, which runs the attempt given to SetRetry.
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &Twait_rec::Retry);

    QDialogButtonBox *buttons = DialogButtonRow(this, {{cancel, QDialogButtonBox::RejectRole}});
    buttons->setCenterButtons(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);

    ApplyLanguage(this);
}

void Twait_rec::showEvent(QShowEvent *event)
{
    ApplyLanguage(this);
    // A message left by an earlier showing is cleared, so ErrorMessage after this showing holds
    // only this wait's error.
    error_.clear();
    // The timer starts on every showing because done stops it whenever the dialog closes.
    timer_->start();
    QDialog::showEvent(event);
}

void Twait_rec::done(int result)
{
    // Stopping here covers accept, reject and Cancel alike, so no attempt runs while the dialog is
    // hidden.
    timer_->stop();
    QDialog::done(result);
}

void Twait_rec::Retry()
{
    // Without an attempt set, each tick does nothing and only Cancel ends the wait.
    if (!retry_)
        return;
    try {
        // A false result leaves the timer running, so the next tick tries again.
        if (retry_())
            accept();
    } catch (const xLockError &) {
        // Still locked: try again at the next tick.
    } catch (const xError &e) {
        error_ = e.message();
        reject();
    }
}
