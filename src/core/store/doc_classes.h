// The table of document classes an embedded object can have: ProgID, user type name, extensions,
// MIME type, where the native file sits in the object's compound file, and the template for new documents.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

// Where a class's native file sits inside the object's OLE compound file.
enum class xNativeLayout
{
    Storage,       // the native file is itself a compound file and is the object's storage (.doc, .xls, .ppt)
    PackageStream, // the native file is the "Package" stream (OOXML)
    Ole10Native,   // the native file is wrapped in an OLE Packager "\1Ole10Native" stream (everything else)
};

// Which empty document a new document of a class starts from. The OpenDocument, OOXML and RTF ones are
// written by the program itself; the legacy binary ones are converted once from the OpenDocument ones by
// LibreOffice and cached (see doc_templates.h).
enum class xTemplateKind
{
    None, // no empty document can be made for the class
    Odt,
    Ods,
    Odp,
    Docx,
    Xlsx,
    Pptx,
    Rtf,
    Doc,
    Xls,
    Ppt,
};

struct xDocClass
{
    QString progId;         // the reading key stored in doc.name
    QString userTypeName;   // user type name, shown in the class lists and stored as an entry's type, so
                            // it fits the type column (30 characters)
    QStringList extensions; // lower case, without the dot; the first one names new native files
    QString mimeType;       // the server is the desktop application registered for it
    xNativeLayout layout = xNativeLayout::Ole10Native;
    QUuid clsid;      // the class identifier Windows uses for the class; null when there is no well-known one
    QString iconName; // freedesktop icon theme name
    xTemplateKind templateKind = xTemplateKind::None;
    // What identifies the format inside a compound file that names no class: the stream of a storage
    // class ("WordDocument"), or the top folder of the package of an OOXML class ("word").
    QString marker;

    // "document.<first extension>", or "document.bin" for a class without extensions.
    QString DefaultFileName() const;
};

// All classes, in a fixed order; the last one is the catch-all "Package".
const QList<xDocClass> &DocClasses();

// The OLE Packager class, which carries any file that no other class claims.
const xDocClass &PackageDocClass();

// Lookups return nullptr when no class matches. ProgIDs and extensions compare case-insensitively;
// an extension may be given with or without its leading dot. MIME aliases (text/rtf) resolve to their
// canonical type first.
const xDocClass *DocClassByProgId(QStringView progId);
const xDocClass *DocClassByExtension(QStringView extension);
const xDocClass *DocClassByMimeType(QStringView mimeType);
const xDocClass *DocClassByClsid(const QUuid &clsid);
// The class whose marker is the name (exact), among classes of the given layout.
const xDocClass *DocClassByMarker(xNativeLayout layout, QStringView name);

// The class for a file name or path, by the text after its last "." (case-insensitive); the Package class
// when the extension is unknown or missing.
const xDocClass &DocClassForFile(const QString &path);
