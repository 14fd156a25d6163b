// The kind of a stored document and how it is known: from its doc.name, from a file's name, and the code
// it is stored and shown as (doc_typs.doc_type, the clipboard's copies, the command line's output). The
// type of the data source a database lives in, and the settings value "db_type" it is kept as.
#pragma once

#include <QString>
#include <optional>

class xRegValues;

// What a stored document is. The numbers are the codes the document types table, the clipboard's copies
// and the command line use; convert with DocumentKindCode and DocumentKindFromCode, never by a cast.
enum class DocumentKind
{
    Ole = 1,   // an embedded object: every file that is neither an image nor a PDF
    Image = 2, // stored as a JPEG (or the image file's own bytes), doc.name "PVX.Image.1"
    Pdf = 3,   // stored as the PDF's bytes, doc.name "PVX.PDF.1"
};

// The reading keys stored in doc.name for the program's own kinds.
inline const QString kImageClassName = QStringLiteral("PVX.Image.1");
inline const QString kPdfClassName = QStringLiteral("PVX.PDF.1");

// The kind of a stored document from its doc.name alone: exactly "PVX.Image.1" is an image, exactly
// "PVX.PDF.1" a PDF (both case-sensitive), anything else an embedded object.
DocumentKind KindOfClassName(const QString &name);

// The kind of the file at path, from its file name's last extension in any letter case: an image for
// JPEG, JPG, BMP, TIF, TIFF, PCX, PNG, TGA, MNG, GIF and WMF, a PDF for PDF, else an OLE document.
DocumentKind KindOfFile(const QString &path);

// The code a kind is stored and shown as: 1 OLE document, 2 image, 3 PDF.
int DocumentKindCode(DocumentKind kind);
// The kind a stored code stands for; none for 0 and for a number that names no kind.
std::optional<DocumentKind> DocumentKindFromCode(int code);

// A doc_typs row's doc_type: none for 0, "not a document type". Any other code makes the extension a
// document type; one that names no kind (a table kept by hand) stands for the kind the extension's files
// are stored as, as they are whatever the row says.
std::optional<DocumentKind> DocTypeKind(int code, const QString &ext);

// Where a document database lives. The numbers are the values of the setting "db_type"; convert with
// ReadDataSourceType and WriteDataSourceType, never by a cast.
enum class DataSourceType
{
    Local = 1,  // the local database file in a folder ("db_path")
    Server = 2, // a data source named by a connection string ("ado_conn_str")
};

// The setting "db_type": 1 is the local database; any other value a server (2 is the one written).
DataSourceType ReadDataSourceType(const xRegValues &settings);
void WriteDataSourceType(xRegValues &settings, DataSourceType type);
