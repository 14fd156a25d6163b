// The program's icons: the built-in Breeze sets installed as the icon theme's fallback, and the icon names of
// the document kinds.
#include "ui/shell/theme_icons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

using namespace Qt::StringLiterals;

// Outside any namespace: the resource's initialiser is a global function of the static library.
static void InitIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

const QString kIconDir = u":/icons"_s;
const QString kLightSet = u"folioquell"_s;
const QString kDarkSet = u"folioquell-dark"_s;

bool g_installed = false;

// A theme icon that paints at the painter's pixel ratio: Qt's theme engine paints item views' icons at the
// device size as if at scale 1, which picks the larger, differently drawn design (a blue folder among
// monochrome ones) instead of the same drawing in more pixels.
class ScaledPaintEngine : public QIconEngine
{
public:
    explicit ScaledPaintEngine(QIcon icon) : icon_(std::move(icon)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = icon_.pixmap(rect.size(), ratio, mode, state);
        const QSize shown = pm.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(rect.x() + (rect.width() - shown.width()) / 2,
                                  rect.y() + (rect.height() - shown.height()) / 2, shown.width(),
                                  shown.height()),
                            pm);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon_.pixmap(size, 1.0, mode, state);
    }
    // The size asked for here is in device pixels already.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon_.pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon_.availableSizes(mode, state);
    }
    QString iconName() override { return icon_.name(); }
    bool isNull() override { return icon_.isNull(); }
    QString key() const override { return u"ScaledPaintEngine"_s; }
    QIconEngine *clone() const override { return new ScaledPaintEngine(icon_); }

private:
    QIcon icon_;
};

// Hands each request to one of two icons by mode, so both stay sharp at every size and pixel ratio.
class SelectedStateEngine : public QIconEngine
{
public:
    SelectedStateEngine(const QIcon &normal, const QIcon &selected) : normal_(normal), selected_(selected) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        For(mode).paint(painter, rect, Qt::AlignCenter, Mode(mode), state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return For(mode).pixmap(size, Mode(mode), state);
    }
    // The size asked for here is in device pixels already.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return For(mode).pixmap(size / scale, scale, Mode(mode), state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return For(mode).actualSize(size, Mode(mode), state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return For(mode).availableSizes(Mode(mode), state);
    }
    bool isNull() override { return normal_.isNull() && selected_.isNull(); }
    QString key() const override { return u"SelectedStateEngine"_s; }
    QIconEngine *clone() const override { return new SelectedStateEngine(normal_, selected_); }

private:
    const QIcon &For(QIcon::Mode mode) const { return mode == QIcon::Selected ? selected_ : normal_; }
    // The selected drawing is shown as it is; the style's selection tint applies to neither.
    static QIcon::Mode Mode(QIcon::Mode mode) { return mode == QIcon::Selected ? QIcon::Normal : mode; }

    QIcon normal_, selected_;
};

} // namespace

bool IsDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void InstallIconFallbacks()
{
    if (!g_installed)
        InitIconResources();
    g_installed = true;
    const bool dark = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
                      IsDarkPalette(QGuiApplication::palette());
    const QString set = dark ? kDarkSet : kLightSet;
    // Without a desktop (a bare X server, the offscreen platform) no theme is named, and a theme that is
    // not set is never searched, its fallback neither.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == kLightSet || QIcon::themeName() == kDarkSet)
        QIcon::setThemeName(set);
    QIcon::setFallbackThemeName(set);
    // Setting the search paths also drops the themes read so far: one read before this point (the window
    // icon's) would otherwise keep its parents without the built-in set.
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(kIconDir))
        paths.append(kIconDir);
    QIcon::setThemeSearchPaths(paths);
}

QIcon ThemeIcon(const QString &name)
{
    if (!g_installed)
        InstallIconFallbacks();
    const QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? icon : QIcon(new ScaledPaintEngine(icon));
}

QIcon SelectedStateIcon(const QIcon &normal, const QIcon &selected)
{
    return QIcon(new SelectedStateEngine(normal, selected));
}

QString DocumentKindIconName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Image:
        return u"image-x-generic"_s;
    case DocumentKind::Pdf:
        return u"application-pdf"_s;
    case DocumentKind::Ole:
        break;
    }
    return u"x-office-document"_s;
}
