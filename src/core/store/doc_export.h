// Exporting a stored document to a file: the file name a chosen export filter gives, and the export.
#pragma once

#include <QString>

class xOleDocSaver;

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
