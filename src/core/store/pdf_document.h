// Opening PDF documents with Poppler. Poppler's Qt binding builds its global tables (character names,
// encodings, font substitutes: several milliseconds of work) when the first document of the process is
// opened and drops them when the last one is closed, so a run that opens one PDF after another would
// build them again for each. Every PDF is opened here, which keeps them for the life of the process.
#pragma once

#include <QByteArray>
#include <QString>

#include <poppler-qt6.h>

#include <memory>

// The document in the file, or null when Poppler cannot open it.
std::unique_ptr<Poppler::Document> OpenPdfFile(const QString &path);
// The document in the bytes, or null when Poppler cannot open it.
std::unique_ptr<Poppler::Document> OpenPdfData(const QByteArray &bytes);
