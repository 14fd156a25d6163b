// What the Properties dialog tells of a document of any kind: its entry (name, type, dates, sizes), its own
// file name, what its content is (a picture's format and size, a PDF's pages, an office document's class)
// and the folders it is placed in. Read from the database, never from what the preview shows.
#pragma once

#include "core/db/kinds.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

class xDocDatabase;
class xOleObject;

struct xDocProperties
{
    int doc_id = 0;
    QString name; // the entry's name
    QString type; // the entry's type text, as the list shows it
    DocumentKind kind = DocumentKind::Ole;
    QString class_name;       // an office document's ProgID
    QString file_name;        // the document's own file name (FileNameOfDocument)
    qint64 stored_size = 0;   // the stored content's length (compressed, when it is)
    bool compressed = false;  // stored with bzip2
    qint64 original_size = 0; // the file's own length: the picture, the PDF, the office document
    QString format;           // a picture's format ("JPEG", "PNG", "TIFF", ...)
    QSize dimensions;         // a picture's size in pixels, as shown (invalid when unknown)
    int pages = 0;            // a PDF's pages
    QDateTime created, modified;
    QStringList folders; // every folder it is placed in, as a path from the top ("Letters / 2024")
};

// Everything above for the document; none of it when the document has gone (doc_id 0). Throws xError for
// a database error or a stored content that cannot be read.
xDocProperties ReadDocumentProperties(xDocDatabase &db, int doc_id);

// The file name a document is known by: an embedded file's own name when the object carries one (a
// packaged file), else the entry's name with the extension of its format (a picture's by its content,
// ".pdf", an office document's by its class): "Holiday.Gifts.docx", never "document.docx".
QString FileNameOfDocument(const QString &name, const QString &extension);
QString FileNameOfObject(const QString &name, const xOleObject &object);
