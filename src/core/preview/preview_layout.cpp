// Layout arithmetic of the preview pane: image fitting by "preview_size", object extents in pixels and
// the zoom bar's steps.
// Kept free of widgets so the numbers can be checked without a display.
#include "core/preview/preview_layout.h"

#include <QtMath>
#include <algorithm>
#include <array>

// In the Fit cases only the range along the other axis is set; the fitted axis keeps its range at
// 0 from xPreviewLayout's default.
xPreviewLayout LayoutImagePreview(QSize image_size, QSize panel_size, int preview_size)
{
    xPreviewLayout l;
    int w = std::max(0, image_size.width());
    int h = std::max(0, image_size.height());
    switch (preview_size) {
    case kPreviewActual:
        l.v_range = h;
        l.h_range = w;
        break;
    case kPreviewFitHeight:
        if (h > 0 && panel_size.height() < h) {
            // The width is divided by the shrink factor: a 2000 x 3000 image in a 600-pixel-high
            // panel has factor 5 and becomes 400 x 600.
            w = qRound(double(w) / (double(h) / double(std::max(0, panel_size.height()))));
            h = std::max(0, panel_size.height());
        }
        l.h_range = w;
        break;
    default:
        // This mirrors Fit Height: 1600 x 1200 in an 800-pixel-wide panel becomes 800 x 600, with
        // v_range 600.
        if (w > 0 && panel_size.width() < w) {
            h = qRound(double(h) / (double(w) / double(std::max(0, panel_size.width()))));
            w = std::max(0, panel_size.width());
        }
        l.v_range = h;
        break;
    }
    l.size = QSize(w, h);
    return l;
}

xPreviewLayout LayoutObjectPreview(QSizeF extent_01mm, double dpi_x, double dpi_y)
{
    double w, h;
    if (extent_01mm.isValid() && !extent_01mm.isEmpty()) {
        // Hundredths of a millimetre to millimetres to inches to pixels.
        w = extent_01mm.width() * 0.01 * (dpi_x * 0.039370078740157);
        h = extent_01mm.height() * 0.01 * (dpi_y * 0.039370078740157);
    } else {
        // At 96 dpi this A4 fallback gives 794 x 1123, the same as a 21000 x 29700 extent through
        // the branch above.
        w = dpi_x * 8.27;
        h = dpi_y * 11.7;
    }
    xPreviewLayout l;
    l.size = QSize(std::max(0, qRound(w)), std::max(0, qRound(h)));
    l.h_range = l.size.width();
    l.v_range = l.size.height();
    return l;
}

namespace {

// Steps a person recognises: whole fractions below 100 %, then larger strides.
constexpr std::array<double, 20> kZoomSteps{0.05, 0.1, 0.125, 0.167, 0.25, 0.333, 0.5, 0.667, 0.75, 1.0,
                                            1.25, 1.5, 2.0,   3.0,   4.0,  5.0,   6.0, 8.0,   12.0, 16.0};

} // namespace

double ZoomIn(double scale)
{
    for (double step : kZoomSteps) {
        // The 1.001 margin treats a scale within 0.1 % of a step as that step, so 0.9995 goes to
        // 1.25. Past the top step, 16 is returned.
        if (step > scale * 1.001)
            return step;
    }
    return kMaxZoom;
}

double ZoomOut(double scale)
{
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
        if (*it < scale / 1.001)
            return *it;
    }
    return kMinZoom;
}

double FitScale(QSizeF content, QSizeF panel, bool never_enlarge)
{
    if (content.width() <= 0 || content.height() <= 0 || panel.width() <= 0 || panel.height() <= 0)
        return 1.0;
    // The tighter axis wins: 2000 x 1000 content in an 800 x 600 panel gives min(0.4, 0.6) = 0.4.
    double s = std::min(panel.width() / content.width(), panel.height() / content.height());
    if (never_enlarge)
        s = std::min(s, 1.0);
    return std::clamp(s, kMinZoom / 100, kMaxZoom);
}

QSize ScaledSize(QSize content, double scale)
{
    if (content.width() <= 0 || content.height() <= 0)
        return QSize(0, 0);
    return QSize(std::max(1, qRound(content.width() * scale)), std::max(1, qRound(content.height() * scale)));
}

QPointF ScrollKeepingPoint(QPointF scroll, QPointF point_in_viewport, double old_scale, double new_scale)
{
    if (old_scale <= 0)
        return scroll;
    const double f = new_scale / old_scale;
    // Scroll 100 with the point at 50, zoomed from 1 to 2: content position 150 moves to 300, so
    // the scroll becomes 250.
    return (scroll + point_in_viewport) * f - point_in_viewport;
}

int ZoomPercent(double scale)
{
    // A scale of 0.004 still reads 1 %.
    return std::max(1, qRound(scale * 100));
}
