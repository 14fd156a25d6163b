// Splash window Tsplash: a borderless, screen-centred 220x242 picture shown while the program starts.
// The picture is drawn here, so the program needs no image file for it.
#include "ui/shell/splash_form.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

using namespace Qt::StringLiterals;

// The fixed size matches the coordinates paintEvent draws at.
Tsplash::Tsplash(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"splash"_s);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(220, 242);
}

void Tsplash::showEvent(QShowEvent *event)
{
    // Centred on the primary screen; without a screen the window stays where it is.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void Tsplash::ShowNow()
{
    show();
    // repaint paints at once, and processEvents lets the window appear while start-up keeps the
    // event loop busy; user input is left queued so no click acts early.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tsplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Vertical gradient, lighter at the top.
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(38, 70, 120));
    bg.setColorAt(1, QColor(18, 32, 60));
    p.fillRect(rect(), bg);
    p.setPen(QPen(QColor(200, 210, 230), 1));
    // Shrunk by one pixel so the right and bottom edges of the frame fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    // A folder with two sheets of paper standing in it.
    p.setPen(QPen(QColor(90, 60, 10), 1.5));
    p.setBrush(QColor(235, 190, 80));
    p.drawRoundedRect(QRectF(50, 58, 120, 84), 6, 6);
    p.drawRoundedRect(QRectF(50, 48, 48, 18), 4, 4);
    p.setPen(QPen(QColor(120, 120, 130), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(66, 36, 70, 84));
    p.drawRect(QRectF(84, 42, 70, 84));
    p.setPen(QPen(QColor(150, 160, 190), 2));
    // Six ruled lines, y 56 to 106, across the front sheet.
    for (int y = 56; y < 116; y += 10)
        p.drawLine(QPointF(92, y), QPointF(146, y));
    p.setPen(QPen(QColor(90, 60, 10), 1.5));
    p.setBrush(QColor(245, 205, 100));
    // The pocket is drawn last so it covers the sheets from y 92 down.
    p.drawRoundedRect(QRectF(50, 92, 120, 56), 6, 6);

    QFont title = font();
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // Title, subtitle and version stacked at y 160, 196 and 214, below the folder and within the
    // 242-pixel height.
    p.drawText(QRect(0, 160, width(), 36), Qt::AlignCenter, u"Folioquell"_s);

    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(200, 210, 230));
    p.drawText(QRect(0, 196, width(), 18), Qt::AlignCenter, u"Document database"_s);
    p.drawText(QRect(0, 214, width(), 18), Qt::AlignCenter,
               u"Version "_s + QStringLiteral(FOLIOQUELL_VERSION));
}
