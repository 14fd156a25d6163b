// Readable colours: the WCAG contrast ratio and the caption lines of the panes, in light and dark palettes.
#include "ui/shell/readable_colors.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cmath>

namespace {

double Channel(int value)
{
    const double v = value / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) + 0.0722 * Channel(rgb.blue());
}

QColor Mix(const QColor &a, const QColor &b, double t)
{
    const QColor x = a.toRgb(), y = b.toRgb();
    return QColor::fromRgbF(float(x.redF() + (y.redF() - x.redF()) * t),
                            float(x.greenF() + (y.greenF() - x.greenF()) * t),
                            float(x.blueF() + (y.blueF() - x.blueF()) * t));
}

constexpr double kReadable = 4.5;

// Repaints a caption line when its palette changes (a light/dark switch of the desktop).
class CaptionHook : public QObject
{
public:
    explicit CaptionHook(QWidget *caption) : QObject(caption), caption_(caption)
    {
        caption->installEventFilter(this);
        Apply();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange && !applying_)
            Apply();
        return false;
    }

private:
    void Apply()
    {
        applying_ = true;
        const QWidget *parent = caption_->parentWidget();
        const xCaptionColors c = CaptionColors(parent ? parent->palette() : QApplication::palette(caption_));
        QPalette pal = caption_->palette();
        pal.setColor(QPalette::Window, c.background);
        pal.setColor(QPalette::WindowText, c.text);
        caption_->setPalette(pal);
        applying_ = false;
    }

    QWidget *caption_;
    bool applying_ = false;
};

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

xCaptionColors CaptionColors(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor mid = palette.color(QPalette::Active, QPalette::Mid);
    QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // A band that sets the caption off the window, moved back towards the window while the text does not
    // stand out enough on it.
    for (double t = 0.5; t >= 0.0; t -= 0.05) {
        const QColor background = Mix(window, mid, t);
        if (ContrastRatio(background, text) >= kReadable)
            return {background, text};
    }
    // A palette whose own window text is too faint: black or white, whichever reads better.
    const QColor background = Mix(window, mid, 0.5);
    text = ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
    return {background, text};
}

void UseCaptionColors(QWidget *caption)
{
    caption->setAutoFillBackground(true);
    caption->setBackgroundRole(QPalette::Window);
    caption->setForegroundRole(QPalette::WindowText);
    new CaptionHook(caption);
}
