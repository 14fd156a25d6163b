// Layout arithmetic of the preview pane: how large a document is shown and how far the pane scrolls,
// for an image by the "preview_size" setting and for an embedded object by its extent.
#pragma once

#include <QSize>
#include <QSizeF>

// The "preview_size" values; any other value behaves as kPreviewFitWidth.
inline constexpr int kPreviewActual = 0;
inline constexpr int kPreviewFitHeight = 1;
inline constexpr int kPreviewFitWidth = 2;

struct xPreviewLayout
{
    QSize size;      // the shown size of the content
    int h_range = 0; // horizontal scroll range
    int v_range = 0; // vertical scroll range
};

// An image of image_size pixels in a panel of panel_size pixels. Actual: the image's own size, both
// ranges set to it. Fit Height: scaled down to the panel's height when it is taller, the horizontal range
// is the new width. Fit Width: scaled down to the panel's width when it is wider, the vertical range is
// the new height. An image is never enlarged; ranges are never below 0.
xPreviewLayout LayoutImagePreview(QSize image_size, QSize panel_size, int preview_size);

// An object's extent in hundredths of a millimetre shown at the screen resolution (dots per inch); an
// invalid or empty extent lays out as an A4 page (8.27 x 11.7 inches). Both ranges are the shown size.
xPreviewLayout LayoutObjectPreview(QSizeF extent_01mm, double dpi_x, double dpi_y);
