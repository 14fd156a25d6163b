// Busy window Twait_f ("Please, wait...") and BusyScope, the pattern every long operation follows:
// hourglass cursor, the busy window shown and painted at once, then both undone, also on an error.
#include "ui/shell/wait_f_form.h"

#include "ui/shell/apply_language.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace {

// A small hourglass, drawn so that no image file is needed.
QPixmap HourglassPicture()
{
    // Drawn at the screen's pixel density, so it stays sharp at any scale.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pm(QSize(32, 32) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 90), 2));
    p.drawLine(8, 4, 24, 4);
    p.drawLine(8, 28, 24, 28);
    QPolygonF glass;
    glass << QPointF(10, 5) << QPointF(22, 5) << QPointF(16, 16) << QPointF(22, 27) << QPointF(10, 27)
          << QPointF(16, 16);
    p.setBrush(QColor(230, 230, 245));
    p.drawPolygon(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 170, 60));
    p.drawPolygon(QPolygonF() << QPointF(12, 26) << QPointF(20, 26) << QPointF(16, 19));
    return pm;
}

} // namespace

Twait_f::Twait_f(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"wait_f"_s);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(191, 54);
    auto *picture = new QLabel(this);
    picture->setObjectName(u"Image1"_s);
    picture->setPixmap(HourglassPicture());

    auto *text = new QLabel(u"Please, wait..."_s, this);
    text->setObjectName(u"Label1"_s);
    text->setAlignment(Qt::AlignCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(picture);
    layout->addWidget(text, 1);

    ApplyLanguage(this);
}

void Twait_f::showEvent(QShowEvent *event)
{
    // Centred on the screen whatever the parent.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    xLangDialog::showEvent(event);
}

void Twait_f::paintEvent(QPaintEvent *event)
{
    xLangDialog::paintEvent(event);
    // Borderless, so it draws its own frame.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Twait_f::ShowNow()
{
    show();
    raise();
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Twait_f::reject()
{
    if (!holding_)
        xLangDialog::reject();
}

void ExecWhileWorking(
    QDialog *dialog, const std::function<xBackgroundTask(QObject *context, std::function<void()> end)> &start,
    const std::function<void()> &closed)
{
    // A window already shown becomes modal only when it is shown again.
    if (dialog->isVisible())
        dialog->hide();
    const QPointer<QDialog> alive(dialog);
    bool ended = false;
    xBackgroundTask task = start(dialog, [&ended, dialog] {
        ended = true;
        dialog->done(QDialog::Accepted);
    });
    for (;;) {
        dialog->exec();
        // Still shown: the loop was ended from outside (the application quits).
        if (ended || !alive || dialog->isVisible())
            break;
        if (closed)
            closed();
    }
    // The work is waited for here when the loop could not wait for it.
    if (!ended)
        task.Finish();
}

BusyWindowUse::BusyWindowUse(Twait_f *wait_f) : wait_f_(wait_f)
{
    if (!wait_f_ || wait_f_->holding_) {
        own_ = std::make_unique<Twait_f>();
        wait_f_ = own_.get();
    }
    was_shown_ = wait_f_->isVisible();
    wait_f_->holding_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyWindowUse::~BusyWindowUse()
{
    QApplication::restoreOverrideCursor();
    wait_f_->holding_ = false;
    if (was_shown_)
        wait_f_->ShowNow();
}

BusyScope::BusyScope(Twait_f *wait_f) : wait_f_(wait_f)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (wait_f_)
        wait_f_->ShowNow();
}

BusyScope::~BusyScope()
{
    Close();
}

void BusyScope::Close()
{
    if (!open_)
        return;
    open_ = false;
    if (wait_f_)
        wait_f_->close();
    QApplication::restoreOverrideCursor();
}
