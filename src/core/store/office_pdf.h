// Office documents as PDF: LibreOffice (headless, a private profile) converts a document file, so that it is
// previewed and printed the way PDFs are.
#pragma once

#include <QString>

// Converts the document file (through ConvertWithLibreOffice, so one conversion at a time) to a PDF in a new
// folder under work_dir and returns the PDF's path (the caller removes it with its folder). Throws xError
// when LibreOffice is missing, fails, or takes longer than timeout_ms.
QString ConvertOfficeToPdf(const QString &document_file, const QString &work_dir, int timeout_ms = 120000);
