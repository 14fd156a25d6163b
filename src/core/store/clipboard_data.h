// Documents on the clipboard without any widget: the virtual-file descriptor block, the program's own
// object format, the MIME data Copy offers for each kind, what Paste can take from MIME data, and the new
// documents made of pasted content.
#pragma once

#include "core/db/kinds.h"
#include "core/store/doc_create.h"
#include "core/store/doc_types.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QMimeData;
class xDbLink;

// The two formats of a virtual file, under Qt's names for the Windows clipboard formats.
inline const QString kFileGroupDescriptorMime =
    QStringLiteral("application/x-qt-windows-mime;value=\"FileGroupDescriptor\"");
inline const QString kFileContentsMime =
    QStringLiteral("application/x-qt-windows-mime;value=\"FileContents\"");
// A document in the program's own form (EncodeClipDocument).
inline const QString kFolioquellObjectMime = QStringLiteral("application/x-folioquell-object");
// Files copied in GNOME's file manager and those that follow it: "copy" or "cut", then one URL a line.
inline const QString kGnomeCopiedFilesMime = QStringLiteral("x-special/gnome-copied-files");

// The descriptor block: a count, then descriptors of 332 bytes; Copy writes room for two.
inline constexpr int kFileGroupDescriptorSize = 668;
inline constexpr int kFileDescriptorStride = 332;
inline constexpr int kFileDescriptorNameSize = 260;

struct xVirtualFile
{
    QString name;
    quint64 size = 0;
};

// The block Copy writes for one file: count 1; descriptor 0 with flags 4 (attributes valid), attributes
// 0x80 (normal file), the size (low part at 72, high part at 68) and the name at 76, NUL-terminated and cut
// to 259 bytes of UTF-8 without splitting a character; every other byte 0. 668 bytes.
QByteArray BuildFileGroupDescriptor(const QString &file_name, quint64 size);
// The descriptors of a block: the count at 0, then for descriptor i the size at 68 + 332·i (high part) and
// 72 + 332·i (low part) and the name at 76 + 332·i (UTF-8 when it reads as UTF-8, else Latin-1). Empty
// when the count is 0 or the block is shorter than the count says.
QList<xVirtualFile> ParseFileGroupDescriptor(const QByteArray &block);
// The bytes of each virtual file: FileContents holds them one after another, each as long as its
// descriptor says (a single file with size 0 takes all of it). Empty, with *error set, when the contents
// are shorter than the descriptors say.
QList<QByteArray> SplitFileContents(const QList<xVirtualFile> &files, const QByteArray &contents,
                                    QString *error);

// A document as the program copies it: kind, class, entry name and the content in its stored form,
// decompressed.
struct xClipDocument
{
    DocumentKind kind = DocumentKind::Ole;
    QString class_name;
    QString name;
    QByteArray content;
};

QByteArray EncodeClipDocument(const xClipDocument &doc);
// False for bytes that are not a document in this form.
bool DecodeClipDocument(const QByteArray &bytes, xClipDocument *doc);
// Several documents copied at once are their forms one after another; false unless every one reads.
bool DecodeClipDocuments(const QByteArray &bytes, QList<xClipDocument> *docs);

// The document's doc row (decompressed) and entry name. Throws xError when there is no such document or
// its content does not decompress.
xClipDocument ReadClipDocument(xDbLink &link, int doc_id);

// What Copy offers, made a document at a time: always the program's own form of each and the documents as
// files (text/uri-list and x-special/gnome-copied-files naming copies written into export_dir under their
// own names, WriteDocumentFile); a single image also as an image (Qt's image type, image/png and image/jpeg,
// made when asked for), a single PDF also as application/pdf and as a virtual file (descriptor and
// contents), a single embedded document also as its native file under its MIME type.
class xCopyBuilder
{
public:
    // Empties export_dir (the previous copy's files go). Throws xError when it cannot be made.
    explicit xCopyBuilder(const QString &export_dir);
    // Throws xError when the file cannot be written or an object does not read; nothing of it is added then.
    void Add(const xClipDocument &doc);
    int Count() const { return count_; }
    // The MIME data of what was added (the caller owns it).
    QMimeData *Take();

private:
    QString dir_;
    QSet<QString> taken_;
    QList<QUrl> urls_;
    QByteArray own_form_;
    xClipDocument first_;
    int count_ = 0;
};

// What Copy offers for one document (the caller owns it). Throws xError as xCopyBuilder does.
QMimeData *MakeCopyMimeData(const xClipDocument &doc, const QString &export_dir);
// The same formats for documents being dragged, made only when another program asks for them: fill adds the
// documents then (into export_dir). The program's own drops never make them.
QMimeData *MakeDeferredCopyMimeData(const QString &export_dir, std::function<void(xCopyBuilder &)> fill);

// What Paste takes, in this order of preference.
enum class xPasteSource
{
    None,
    Object,       // the program's own form
    Files,        // files and folders copied in a file manager
    VirtualFiles, // descriptor and contents: every virtual file a PDF document
    Image,        // a picture
    FileBytes,    // the bytes of one file under a MIME type whose extension is a document type
};

struct xPasteOffer
{
    xPasteSource source = xPasteSource::None;
    QStringList files;            // Files: local paths that exist
    QList<xClipDocument> objects; // Object: one or several (read only when asked)
    QList<xVirtualFile> virtual_files;
    QList<QByteArray> contents; // VirtualFiles: each file's bytes (read only when asked)
    QString mime_type;          // FileBytes
    QString extension;          // FileBytes: the document type's extension (".DOC")
    QString error;              // why content that was read cannot be used
};

// What the data offers. Without read_contents only the formats are looked at (cheap enough for enabling
// the Paste command); with it the object, the virtual files and their contents are read too, and content
// that turns out unusable leaves source None with error set.
xPasteOffer ReadPasteOffer(const QMimeData *data, const QList<xDocTypeRow> &types, bool read_contents);

// New documents of pasted content, ready for StorePreparedDocument; dated now. Each throws xError for
// content that cannot be read (a picture that does not decode, an object that is not one).
xPreparedDocument PrepareClipDocument(const xClipDocument &doc, bool compress);
xPreparedDocument PreparePdfBytes(const QByteArray &bytes, const QString &name, bool compress);
xPreparedDocument PrepareImage(const QImage &image, const QString &name, bool compress);
// The bytes as a file of the document type's extension, named name.
xPreparedDocument PrepareFileBytes(const QByteArray &bytes, const QString &extension, const QString &name,
                                   bool compress, const QString &work_dir);
