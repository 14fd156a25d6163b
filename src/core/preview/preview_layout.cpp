// Layout arithmetic of the preview pane: image fitting by "preview_size" and object extents in pixels.
// Kept free of widgets so the numbers can be checked without a display.
#include "core/preview/preview_layout.h"

#include <QtMath>
#include <algorithm>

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
            w = qRound(double(w) / (double(h) / double(std::max(0, panel_size.height()))));
            h = std::max(0, panel_size.height());
        }
        l.h_range = w;
        break;
    default:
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
        w = dpi_x * 8.27;
        h = dpi_y * 11.7;
    }
    xPreviewLayout l;
    l.size = QSize(std::max(0, qRound(w)), std::max(0, qRound(h)));
    l.h_range = l.size.width();
    l.v_range = l.size.height();
    return l;
}
