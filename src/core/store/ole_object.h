// An embedded document object: an OLE compound file carrying a document's native file in the standard
// OLE layout, plus the 12-byte container header it is stored with.
#pragma once

#include "core/store/doc_classes.h"

#include <QByteArray>
#include <QRect>
#include <QString>

// One embedded object. The compound file is the object's whole persistent form; the other members are
// what was read from it. Copies share the compound file's bytes (QByteArray is implicitly shared).
//
// How the native file sits in the compound file:
//  - a native file that is itself a compound file (.doc, .xls, .ppt) is the storage, byte for byte;
//  - an OOXML file is the "Package" stream;
//  - anything else is the OLE Packager "\1Ole10Native" stream (file name, paths, size, bytes).
// Objects this program builds also carry "\1CompObj" (user type, ProgID) and "\1Ole". A compound file
// written by another program is never rewritten: it is carried and saved back unchanged.
class xOleObject
{
public:
    xOleObject() = default;

    // Embeds the file; the class follows its extension (Package for unknown ones). For a storage class
    // (.doc, .xls, .ppt) the file becomes the storage when it is a compound file of a known storage class,
    // and then that class wins over the extension; any other file of such a class (an RTF saved as .doc,
    // say) keeps the extension's class and is packaged, so its bytes and class always read back the same.
    // Throws xError when the file cannot be read.
    static xOleObject CreateFromFile(const QString &path);
    // Embeds native bytes as the given class; fileName names the native file inside the object (empty:
    // "document.<ext>" of the class). Throws xError for a ProgID that is not in the class table.
    static xOleObject CreateFromData(const QString &progId, const QByteArray &native,
                                     const QString &fileName = {});
    // A new empty document of the class, from its generated template. Throws xError when the class is
    // unknown or has no template.
    static xOleObject CreateFromClass(const QString &progId);
    // Reads an object from its compound file. The class is taken from "\1CompObj", else from the root
    // storage's CLSID, else from the layout (a Package stream's content, "\1Ole10Native", the streams of
    // a Word, Excel or PowerPoint file). An unrecognised class is kept as opaque bytes with whatever ProgID
    // its "\1CompObj" names (empty when none). Throws xError when the bytes are not a compound file.
    static xOleObject LoadCompoundFile(QByteArray compound);

    bool IsNull() const { return compound_.isEmpty(); }
    QString ProgId() const { return progId_; }
    // The class table's user type name, else the one "\1CompObj" names.
    QString UserTypeName() const { return userType_; }
    // The table row of the class; nullptr for a class the table does not know.
    const xDocClass *DocClass() const { return DocClassByProgId(progId_); }
    xNativeLayout Layout() const { return layout_; }

    // The native file's name: the Packager's label when the object is packaged, else "document.<ext>"
    // of its class (or "document.bin").
    QString NativeFileName() const { return nativeName_; }
    // The native file's bytes (for a storage class, the compound file itself, without a copy).
    QByteArray NativeBytes() const;
    // Writes the native file to path (replacing it) without holding a second copy in memory.
    void WriteNativeFile(const QString &path) const;

    // The compound file, exactly as read or built.
    QByteArray SaveCompoundFile() const { return compound_; }
    // Writes the compound file to path (replacing it atomically).
    void WriteCompoundFile(const QString &path) const;

private:
    QByteArray compound_;
    QString progId_;
    QString userType_;
    QString nativeName_;
    xNativeLayout layout_ = xNativeLayout::Storage;
};

// The stored form of an object: a 12-byte header and the compound file.
struct xForm1
{
    QByteArray compound;    // the N bytes after the header
    quint32 drawAspect = 0; // the 32-bit value at offset 4 (right and bottom edges with the rectangle header)
    bool bdocHeader = false; // the header was the "BDOC" one
};

// Header: left, top, right, bottom edges of bounds (signed 16-bit, right and bottom exclusive, clamped),
// then N as unsigned 32-bit, all little-endian; then the compound file.
QByteArray EncodeForm1(const QByteArray &compound, const QRect &bounds = QRect());
// Reads either header (rectangle or "BDOC": signature, draw aspect, N). Pass the stored bytes by move to
// avoid a copy. Throws xError when the bytes are shorter than the header or than N.
xForm1 DecodeForm1(QByteArray stored);

// The bytes of a stream at the top of a compound file ("PowerPoint Document"); empty when there is no such
// stream. Throws xError when the bytes are not a compound file or the stream cannot be read.
QByteArray ReadCompoundStream(const QByteArray &compound, const char *name);
