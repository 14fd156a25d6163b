// Opening PDF documents with Poppler's global tables kept for the life of the process.
#include "core/store/pdf_document.h"

#include <QPainter>

#include <algorithm>
#include <mutex>

// While one document is open, Poppler keeps its global tables; this one stays open until the process
// ends (it is never freed, so no static destructor runs after Poppler's own).
void KeepPdfLibraryTables()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Poppler::Document::loadFromData(
            PdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"}))
            .release();
    });
}

QByteArray PdfFromObjects(const QList<QByteArray> &objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

std::unique_ptr<Poppler::Document> OpenPdfFile(const QString &path)
{
    KeepPdfLibraryTables();
    return Poppler::Document::load(path);
}

std::unique_ptr<Poppler::Document> OpenPdfData(const QByteArray &bytes)
{
    KeepPdfLibraryTables();
    return Poppler::Document::loadFromData(bytes);
}

QImage FirstPagePicture(Poppler::Document &doc, int side)
{
    if (doc.isLocked() || doc.numPages() < 1)
        return {};
    doc.setRenderHint(Poppler::Document::Antialiasing);
    doc.setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = doc.page(0);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    const qreal longest = std::max(points.width(), points.height());
    if (!(longest > 0))
        return {};
    // Rendered straight at the size wanted, whatever the page's size.
    const qreal dpi = 72.0 * side / longest;
    QImage picture = page->renderToImage(dpi, dpi);
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setPen(QColor(0x9e, 0x9e, 0x9e));
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    return picture;
}
