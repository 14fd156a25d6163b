// A one-page PDF written by Qt whose page is filled with one colour, so its first-page icon tells which
// PDF it came from. For tests.
#pragma once

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

// Writes the PDF to path and returns its bytes.
inline QByteArray WriteColourPagePdf(const QString &path, const QColor &page)
{
    {
        QPdfWriter writer(path);
        QPainter p(&writer);
        p.fillRect(QRect(0, 0, writer.width(), writer.height()), page);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read back the PDF %s", qPrintable(path));
    return f.readAll();
}
