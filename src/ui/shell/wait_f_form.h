// Busy window Twait_f ("Please, wait...") and BusyScope, the pattern every long operation follows:
// hourglass cursor, the busy window shown and painted at once, then both undone, also on an error.
#pragma once

#include "ui/shell/lang_dialog.h"

class QLabel;

class Twait_f : public xLangDialog
{
    Q_OBJECT
public:
    explicit Twait_f(QWidget *parent = nullptr);

    // Shows the window without blocking and paints it before returning.
    void ShowNow();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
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
