// Input files the benchmarks make for themselves: photo-like pictures, text PDFs of a few pages, bytes
// written whole; and the standard output stream the figures are printed on.
#pragma once

#include "../tests/support/exif_jpeg.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTextStream>

#include <cstdlib>

namespace bench {

inline QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

using exif_jpeg::Photo;

// A PDF of text pages, each with a coloured band that differs by seed and page.
inline void MakePdf(const QString &path, int pages, int seed, int lines_per_page = 50)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    QPainter p(&writer);
    QFont f = p.font();
    f.setPointSize(11);
    p.setFont(f);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        p.fillRect(QRect(200, 200, 2000, 300), QColor::fromHsv((seed * 37 + page * 11) % 360, 120, 220));
        for (int line = 0; line < lines_per_page; ++line)
            p.drawText(
                200, 700 + line * 55,
                QStringLiteral("Document %1, page %2, line %3: the quick brown fox jumps over the lazy dog.")
                    .arg(seed)
                    .arg(page + 1)
                    .arg(line + 1));
    }
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace bench
