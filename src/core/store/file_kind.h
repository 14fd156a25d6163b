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

// The kind of the file at path, from the text of the whole path in upper case: an image when it contains
// any of ".JPEG", ".JPG", ".BMP", ".TIF", ".TIFF", ".PCX", ".PNG", ".TGA", ".MNG", ".GIF", ".WMF" anywhere
// (a folder named photos.bmp makes every file inside it an image), else a PDF when it contains ".PDF",
// else an OLE document.
int KindOfFile(const QString &path);

// The document name of an imported file: its file name (after the last "/") up to, not including, its
// last "."; the whole file name when it has no "." or when the name would be empty (".profile").
QString DocumentNameFromPath(const QString &path);
