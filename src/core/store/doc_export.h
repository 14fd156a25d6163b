// Exporting a stored document to a file: the file name a chosen export filter gives, and the export; and
// documents written into a folder under their own names (several exported at once, copied, dragged out).
#pragma once

#include <QSet>
#include <QString>

class xDbLink;
class xOleDocSaver;
class xOleObject;
struct xClipDocument;

// The extension a chosen export filter adds: the pattern part of a "description|*.ext|" entry without
// its leading "*" (".ext"); empty for an empty filter.
QString ExportFilterExtension(const QString &filter_entry);
// The file an export writes: the name as chosen when it ends with the filter's extension in any letter case,
// else the name with the extension appended in lower case ("letter" -> "letter.docx", "A.JPG" stays).
QString ExportPathWithExtension(const QString &name, const QString &filter_entry);

// Writes document id to path (replacing it): an image in the format the path's extension names (BMP,
// TIF/TIFF one page, JPG quality 90, PNG, PCX, TGA, GIF), a PDF as its bytes, an embedded object as its
// native file when the extension is the class's native one, else as the compound file. Loads the
// document first (load = false uses the store's current document). False when no row has the
// identifier. Throws xError for an extension no image writer knows and for write failures.
bool ExportDocument(xOleDocSaver &saver, int id, const QString &path, bool load = true);

// The file a document leaves the program as under its own name: the name made safe for a file ("document"
// when empty), with the extension of its kind (".jpg", ".pdf") or of the embedded object's native file.
QString DocumentFileName(const xClipDocument &doc, const xOleObject *object);
// A name for a new file in dir: file_name itself, else with " (2)", " (3)", ... before its extension, the
// first that no file in dir has and *taken does not hold yet; it is added to *taken.
QString UniqueFileName(const QString &dir, const QString &file_name, QSet<QString> *taken);
// Writes the document into dir under its own name made unique (UniqueFileName): an image as its stored JPEG,
// a PDF as its bytes, an embedded object as its native file. Returns the file's path. Throws xError when the
// file cannot be written or the object does not read.
QString WriteDocumentFile(const xClipDocument &doc, const QString &dir, QSet<QString> *taken);
// The same for a stored document (ReadClipDocument): throws xError when it is gone or its content is broken.
QString ExportDocumentToFolder(xDbLink &link, int doc_id, const QString &dir, QSet<QString> *taken);
