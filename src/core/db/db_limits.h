// What the database behind a connection can hold: the largest document content each engine stores, and
// the widths of the name columns, checked before anything is read or an identifier is taken.
#pragma once

#include <QString>

class xDbLink;

// The largest stored content (the doc.document BLOB) the engine takes, in bytes: SQLite's length limit
// (never more than 2 GiB - 1, the most its bindings pass), PostgreSQL's 1 GB field limit halved (the
// driver sends the bytes hex-escaped inside the statement, which is itself limited to 1 GB), MariaDB's
// max_allowed_packet. Asked once per connection.
qint64 MaxDocumentBytes(xDbLink &link);

// Throws xError when content of `bytes` bytes cannot be stored, naming the file (or what it is), its size
// and the database's limit.
void CheckDocumentSize(xDbLink &link, qint64 bytes, const QString &what);

// The same check with the limit read once on the connection's thread, for files checked on other
// threads (an import's workers).
struct xDocumentSizeLimit
{
    qint64 max_bytes = 0;
    QString engine; // how the messages name the database
    // Throws xError as CheckDocumentSize does.
    void Check(qint64 bytes, const QString &what) const;
};
xDocumentSizeLimit DocumentSizeLimit(xDbLink &link);

// The largest stored form a file of file_bytes bytes can become (an embedded object's storage and bzip2's
// worst case add a little): what is checked before a file is read.
qint64 StoredSizeBound(qint64 file_bytes);

// Width of folders.f_name: 50 characters in a local database, 30 on a server.
int FolderNameWidth(const xDbLink &link);
// Throws xError when the name is longer than the column holds (counted in characters, as the engines do).
void CheckFolderName(const xDbLink &link, const QString &name);

// Sizes for messages: "1.5 GB (1,500,000,000 bytes)".
QString ByteCountText(qint64 bytes);
