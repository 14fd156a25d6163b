// The built-in entry icons: a page with a folded corner and the sign of its kind.
#include "core/store/entry_icons.h"

#include "core/store/ico_format.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A simple page with a folded corner, in the given colour; `mark` draws the kind's sign on it.
QImage DrawEntryIcon(int side, QColor paper, QColor mark_colour, DocumentKind kind)
{
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    const qreal fold = s * 0.28;
    QPainterPath page;
    page.moveTo(s * 0.15, s * 0.05);
    page.lineTo(s * 0.85 - fold, s * 0.05);
    page.lineTo(s * 0.85, s * 0.05 + fold);
    page.lineTo(s * 0.85, s * 0.95);
    page.lineTo(s * 0.15, s * 0.95);
    page.closeSubpath();
    p.setPen(QPen(QColor(70, 70, 70), std::max(1.0, s / 24)));
    p.setBrush(paper);
    p.drawPath(page);
    p.setBrush(mark_colour);
    p.setPen(Qt::NoPen);
    switch (kind) {
    case DocumentKind::Image: { // a landscape: sun and hill
        p.drawEllipse(QRectF(s * 0.25, s * 0.35, s * 0.16, s * 0.16));
        QPainterPath hill;
        hill.moveTo(s * 0.2, s * 0.88);
        hill.lineTo(s * 0.45, s * 0.55);
        hill.lineTo(s * 0.8, s * 0.88);
        hill.closeSubpath();
        p.drawPath(hill);
        break;
    }
    case DocumentKind::Pdf: // a band across the page
        p.drawRect(QRectF(s * 0.15, s * 0.55, s * 0.7, s * 0.22));
        break;
    case DocumentKind::Ole: // lines of text
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(s * 0.25, s * (0.35 + i * 0.14), s * 0.5, std::max(1.0, s * 0.06)));
        break;
    }
    p.end();
    return img;
}

IconPair MakeBuiltin(DocumentKind kind)
{
    QColor paper(255, 255, 255), mark(90, 90, 90);
    if (kind == DocumentKind::Image)
        mark = QColor(40, 140, 60);
    else if (kind == DocumentKind::Pdf)
        mark = QColor(200, 40, 40);
    return {EncodeIco(DrawEntryIcon(kLargeIconSide, paper, mark, kind)),
            EncodeIco(DrawEntryIcon(kSmallIconSide, paper, mark, kind))};
}

} // namespace

const IconPair &BuiltinDocumentIcons(DocumentKind kind)
{
    static const IconPair image = MakeBuiltin(DocumentKind::Image);
    static const IconPair pdf = MakeBuiltin(DocumentKind::Pdf);
    static const IconPair other = MakeBuiltin(DocumentKind::Ole);
    switch (kind) {
    case DocumentKind::Image:
        return image;
    case DocumentKind::Pdf:
        return pdf;
    case DocumentKind::Ole:
        break;
    }
    return other;
}
