// Benchmark of the preview's PDF view: opening a long PDF (500 pages made here, or the files named on the
// command line) until the pane can be shown, and until the first page is drawn, beside Poppler's own time
// to open the document and to draw that page. Prints figures; asserts nothing about speed.
#include "core/store/pdf_document.h"
#include "ui/preview/pdf_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString WritePages(const QString &path, int pages)
{
    QPdfWriter w(path);
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        p.drawText(QRect(0, 0, w.width(), w.height()), Qt::AlignCenter, u"Page %1"_s.arg(i + 1));
    }
    return path;
}

void Measure(const QString &path)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<Poppler::Document> doc = OpenPdfFile(path);
    if (!doc) {
        std::printf("%s: not a PDF\n", qPrintable(path));
        return;
    }
    const double poppler_open = t.nsecsElapsed() / 1e6;
    t.restart();
    doc->setRenderHint(Poppler::Document::Antialiasing);
    const QImage page = doc->page(0)->renderToImage(96, 96);
    const double poppler_page = t.nsecsElapsed() / 1e6;

    xPdfView view;
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    bool drawn = false;
    QObject::connect(&view, &xPdfView::PageDrawn, &view, [&drawn] { drawn = true; });
    t.restart();
    view.LoadFile(path);
    const QSize content = view.ContentSize(1.0);
    view.resize(content.width(), 600); // as the pane lays it out: the view scrolls in its scroll area
    const double opened = t.nsecsElapsed() / 1e6;
    view.repaint();
    while (!drawn)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double first = t.nsecsElapsed() / 1e6;
    std::printf("%-40s %5d pages: shown %7.1f ms (Poppler opens it in %6.1f ms, x%.1f); first page drawn "
                "%7.1f ms (Poppler draws it in %6.1f ms)\n",
                qPrintable(QFileInfo(path).fileName()), view.PageCount(), opened, poppler_open,
                opened / std::max(0.01, poppler_open), first, poppler_page);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList files = app.arguments().mid(1);
    if (files.isEmpty())
        files = {WritePages(dir.filePath(u"manual-500.pdf"_s), 500),
                 WritePages(dir.filePath(u"letter-2.pdf"_s), 2)};
    for (const QString &f : files)
        Measure(f);
    return 0;
}
