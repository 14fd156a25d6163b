// The preview's picture: drawn scaled into the widget, the visible part only, smoothed from the nearest
// halved copy when shown smaller than its pixels and with its pixels visible when shown much larger.
#include "ui/preview/image_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

using namespace Qt::StringLiterals;

xImageView::xImageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"pvx_img"_s);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void xImageView::SetImage(const QImage &image)
{
    image_ = image;
    levels_.clear();
    update();
}

void xImageView::Clear()
{
    SetImage(QImage());
}

const QImage &xImageView::Level(int level)
{
    if (level <= 0)
        return image_;
    while (int(levels_.size()) < level) {
        const QImage &from = levels_.empty() ? image_ : levels_.back();
        levels_.push_back(from.scaled(std::max(1, from.width() / 2), std::max(1, from.height() / 2),
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return levels_[size_t(level - 1)];
}

void xImageView::paintEvent(QPaintEvent *event)
{
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    // Device pixels per image pixel: below 1/2 the picture is drawn from a copy halved as often as that
    // stays at least as large as the screen wants, so smoothing never has more than halving to do.
    const double device_scale = double(width()) * devicePixelRatioF() / image_.width();
    int level = 0;
    while (device_scale * std::pow(2.0, level + 1) <= 1.0 && image_.width() >> (level + 1) > 0 &&
           image_.height() >> (level + 1) > 0)
        ++level;
    const QImage &src = Level(level);
    p.setRenderHint(QPainter::SmoothPixmapTransform, device_scale < 2.0);
    // Only the part in sight: the region asked for, mapped back into the source.
    const QRect target = event->rect().intersected(rect());
    const double sx = double(src.width()) / width();
    const double sy = double(src.height()) / height();
    const QRectF source(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy);
    p.drawImage(QRectF(target), src, source);
}
