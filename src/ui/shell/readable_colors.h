// Colours that stay readable in light and dark palettes: the contrast ratio of two colours (as WCAG 2 defines
// it) and the colours of the panes' caption lines.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// (L1 + 0.05) / (L2 + 0.05) of the lighter and the darker colour's relative luminance: 1 to 21.
double ContrastRatio(const QColor &a, const QColor &b);

// The caption line's background (a shade between the window and the palette's mid colour) and its text,
// whose contrast is at least 4.5:1 (WCAG AA for normal text) in every palette.
struct xCaptionColors
{
    QColor background;
    QColor text;
};
xCaptionColors CaptionColors(const QPalette &palette);

// Paints the widget (a caption line, with its labels) in CaptionColors of its palette, again whenever the
// palette changes.
void UseCaptionColors(QWidget *caption);
