// Document kind of a file to import, decided from its path, and the document name taken from a file path.
#pragma once

#include <QString>

// Document kinds, the same codes in the doc table, the document types table and the main window.
enum DocumentKind : int
{
    kDocumentKindOle = 1,
    kDocumentKindImage = 2,
    kDocumentKindPdf = 3,
};

// The kind of the file at path, from its file name's last extension in any letter case: an image for
// JPEG, JPG, BMP, TIF, TIFF, PCX, PNG, TGA, MNG, GIF and WMF, a PDF for PDF, else an OLE document.
int KindOfFile(const QString &path);

// The document name of an imported file: its file name (after the last "/") up to, not including, its
// last "."; the whole file name when it has no "." or when the name would be empty (".profile").
QString DocumentNameFromPath(const QString &path);
