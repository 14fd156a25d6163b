// A picture of a page of large, clean print rendered from a known text, for the tests of text recognition
// and of the search in recognised text. Needs a QGuiApplication (QTEST_MAIN) for its font.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

// What a scanner gives of a typed letter at dpi (the picture carries that resolution).
inline QImage PageWithText(const QString &text, int dpi = 150)
{
    QImage page(1240, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(int(dpi / 0.0254));
    page.setDotsPerMeterY(int(dpi / 0.0254));
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(56);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(page.rect().adjusted(60, 60, -60, -60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return page;
}
