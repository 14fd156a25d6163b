// Scanned pages as one PDF file: each page an image at its scanned size, colour and grey pages as JPEG
// (quality 90, as image documents are stored), line art as one bit per pixel.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

struct xScannedPage
{
    QImage image;
    int dpi = 150; // gives the page its size on paper
};

// The PDF file of the pages, in their order. Throws xError for no pages or a null image.
QByteArray PdfFromScannedPages(const QList<xScannedPage> &pages);
