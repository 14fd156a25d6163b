// Layout arithmetic of the preview pane: how large a document is shown and how far the pane scrolls,
// for an image by the "preview_size" setting and for an embedded object by its extent; the zoom bar's
// steps, its Fit scale and the point a zoom keeps in place.
#pragma once

#include <QPointF>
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

// The zoom bar's scales (shown pixels per image pixel, or per pixel of a PDF page at its actual size),
// from 5 % to 1600 %.
inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 16.0;
// The next step of the zoom ladder above (ZoomIn) or below (ZoomOut) the scale; the end of the ladder
// stays where it is. A scale between two steps (Fit's) goes to the neighbouring one.
double ZoomIn(double scale);
double ZoomOut(double scale);
// The scale that shows content of that size whole in the panel; with never_enlarge it is at most 1 (a
// small picture stays at its size). An empty content or panel gives 1.
double FitScale(QSizeF content, QSizeF panel, bool never_enlarge);
// The size of content of that size shown at the scale, at least 1 x 1 for a content that has pixels.
QSize ScaledSize(QSize content, double scale);
// Zooming from old_scale to new_scale around a point of the viewport (the mouse, or the viewport's
// centre) keeps the content under it in place: the new scroll position for the old one, per axis.
QPointF ScrollKeepingPoint(QPointF scroll, QPointF point_in_viewport, double old_scale, double new_scale);
// A zoom as a percentage for the bar ("37%").
int ZoomPercent(double scale);
