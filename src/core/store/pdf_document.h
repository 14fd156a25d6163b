// Opening PDF documents with Poppler. Poppler's Qt binding builds its global tables (character names,
// encodings, font substitutes: several milliseconds of work) when the first document of the process is
// opened and drops them when the last one is closed, so a run that opens one PDF after another would
// build them again for each. Every PDF is opened here, which keeps them for the life of the process.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <poppler-qt6.h>

#include <memory>

// Keeps Poppler's global tables for the rest of the process (every opening below does it; a reader that
// opens PDFs through another of Poppler's interfaces calls it first).
void KeepPdfLibraryTables();
// The document in the file, or null when Poppler cannot open it.
std::unique_ptr<Poppler::Document> OpenPdfFile(const QString &path);
// The document in the bytes, or null when Poppler cannot open it.
std::unique_ptr<Poppler::Document> OpenPdfData(const QByteArray &bytes);

// A PDF file of the objects, numbered from 1 (object 1 the catalog), with a correct cross-reference table
// so that readers take it without repairing it.
QByteArray PdfFromObjects(const QList<QByteArray> &objects);

// The picture of the first page for icons: drawn smoothed at `side` pixels on its longer side, with a thin
// grey edge so that a white page shows on a white list. Null when the document is locked or its first
// page gives none.
QImage FirstPagePicture(Poppler::Document &doc, int side);
