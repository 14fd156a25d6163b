// Documents on the clipboard without any widget: the descriptor block, the program's own object form, the
// MIME data of Copy (images made only when another program asks for them) and the reading side of Paste.
#include "core/store/clipboard_data.h"

#include "core/db/db_link.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/kinds.h"
#include "core/shell/errors.h"
#include "core/shell/log.h"
#include "core/shell/safe_file.h"
#include "core/store/compression.h"
#include "core/store/doc_edit.h"
#include "core/store/doc_export.h"
#include "core/store/doc_saver.h"
#include "core/store/image_codec.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kClipMagic = 0x46514f42; // "FQOB"
constexpr quint32 kClipVersion = 1;

// Writes the four bytes little-endian whatever the host order; the caller must keep offset + 4
// within the array, which BuildFileGroupDescriptor's fixed offsets do.
void Put32(QByteArray &b, int offset, quint32 value)
{
    qToLittleEndian(value, b.data() + offset);
}

quint32 Get32(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<quint32>(b.constData() + offset);
}

// The current local time with its milliseconds dropped, so every new document is dated in whole
// seconds: 12:00:03.742 becomes 12:00:03.000.
QDateTime Now()
{
    const QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

// An image document's MIME data: the picture is decoded, and PNG encoded, only when someone asks.
class xDocumentMimeData : public QMimeData
{
public:
    // The image's stored JPEG bytes; while empty, none of the image formats are offered and the
    // object behaves as a plain QMimeData.
    QByteArray jpeg;

    // Image formats are advertised without decoding anything; hasFormat goes through this list so
    // callers asking for them see them too.
    QStringList formats() const override
    {
        QStringList f = QMimeData::formats();
        if (!jpeg.isEmpty())
            f << u"application/x-qt-image"_s << u"image/png"_s << u"image/jpeg"_s;
        return f;
    }
    bool hasFormat(const QString &mime_type) const override { return formats().contains(mime_type); }

protected:
    QVariant retrieveData(const QString &mime_type, QMetaType type) const override
    {
        // JPEG is handed over as stored; a QImage is returned only when the reader asks for a
        // non-byte type, and every other request gets PNG bytes, encoded afresh on each request
        // from the cached picture.
        if (!jpeg.isEmpty()) {
            if (mime_type == u"image/jpeg"_s)
                return jpeg;
            if (mime_type == u"application/x-qt-image"_s || mime_type == u"image/png"_s) {
                const QImage image = Picture();
                if (mime_type == u"application/x-qt-image"_s && type.id() != QMetaType::QByteArray)
                    return image;
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                return png;
            }
        }
        return QMimeData::retrieveData(mime_type, type);
    }

private:
    // Decodes the JPEG on the first request and keeps the result in picture_, so later requests
    // for PNG or QImage reuse it.
    QImage Picture() const
    {
        if (picture_.isNull())
            picture_ = DecodeJpeg(jpeg);
        return picture_;
    }
    mutable QImage picture_;
};

// Local files named by the data: text/uri-list, else x-special/gnome-copied-files.
QStringList LocalFiles(const QMimeData *data)
{
    QList<QUrl> urls = data->urls();
    // The GNOME form is read only when no text/uri-list URL is present; its first line ("copy" or
    // "cut") is skipped by starting at 1, and blank lines are dropped.
    if (urls.isEmpty() && data->hasFormat(kGnomeCopiedFilesMime)) {
        const QStringList lines = QString::fromUtf8(data->data(kGnomeCopiedFilesMime)).split(u'\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty())
                urls.append(QUrl(lines[i].trimmed()));
    }
    QStringList files;
    // Only URLs that are local and name something that exists right now are kept; remote URLs and
    // vanished files leave the list shorter, possibly empty.
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile()))
            files.append(url.toLocalFile());
    }
    return files;
}

// The first format whose MIME type has an extension that is a document type; sets *extension.
QString DocumentMimeType(const QMimeData *data, const QList<xDocTypeRow> &types, QString *extension)
{
    // Formats are tried in the data's own order, and within a format its MIME type's suffixes in
    // order, so the first match wins: "application/msword" with suffix "doc" becomes ".DOC" and is
    // compared with each row's extension.
    static const QMimeDatabase mime_db;
    for (const QString &format : data->formats()) {
        // Every copied text carries text/plain: it is no document, though .TXT may be a document type.
        if (format.startsWith(u"application/x-qt"_s) || format.startsWith(u"x-special/"_s) ||
            format == kFolioquellObjectMime || format == u"text/uri-list"_s ||
            format.startsWith(u"text/plain"_s))
            continue;
        const QMimeType type = mime_db.mimeTypeForName(format);
        if (!type.isValid())
            continue;
        for (const QString &suffix : type.suffixes()) {
            const QString ext = u'.' + suffix.toUpper();
            for (const xDocTypeRow &row : types) {
                // A row whose kind is unset does not count, even when its extension matches.
                if (row.ext == ext && row.kind) {
                    *extension = ext;
                    return format;
                }
            }
        }
    }
    return {};
}

} // namespace

QByteArray BuildFileGroupDescriptor(const QString &file_name, quint64 size)
{
    // The block starts all zero, so the name's terminating NUL and every field not written below
    // are already in place.
    QByteArray block(kFileGroupDescriptorSize, '\0');
    Put32(block, 0, 1);
    Put32(block, 4, 4);     // the attributes field is valid
    Put32(block, 40, 0x80); // a normal file
    Put32(block, 68, quint32(size >> 32));
    Put32(block, 72, quint32(size & 0xffffffffu));
    QByteArray name = file_name.toUtf8();
    // At most 259 name bytes are copied, leaving the last byte of the 260-byte field as the NUL; a
    // 300-byte ASCII name keeps its first 259 bytes.
    qsizetype n = std::min<qsizetype>(name.size(), kFileDescriptorNameSize - 1);
    // Not in the middle of a character.
    while (n > 0 && n < name.size() && (uchar(name[n]) & 0xC0) == 0x80)
        --n;
    // A UTF-8 byte of the form 10xxxxxx continues a character; when the cut lands on one, n backs
    // up to that character's lead byte so the whole character is left out.
    std::memcpy(block.data() + 76, name.constData(), size_t(n));
    return block;
}

QList<xVirtualFile> ParseFileGroupDescriptor(const QByteArray &block)
{
    QList<xVirtualFile> files;
    if (block.size() < 4)
        return files;
    const quint32 count = Get32(block, 0);
    // The count must fit the bytes after it: a 668-byte block gives (668 − 4) / 332 = 2, so counts
    // of 1 or 2 are accepted, and every field read below then lies inside the block.
    if (count == 0 || count > quint32((block.size() - 4) / kFileDescriptorStride))
        return files;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = qsizetype(i) * kFileDescriptorStride;
        xVirtualFile f;
        f.size = (quint64(Get32(block, 68 + at)) << 32) | Get32(block, 72 + at);
        const QByteArray raw = block.mid(76 + at, kFileDescriptorNameSize);
        // The name ends at its first NUL, or fills all 260 bytes when there is none.
        const QByteArray name = raw.left(raw.indexOf('\0') < 0 ? raw.size() : raw.indexOf('\0'));
        QStringDecoder utf8(QStringDecoder::Utf8);
        f.name = utf8(name);
        if (utf8.hasError())
            f.name = QString::fromLatin1(name);
        files.append(f);
    }
    return files;
}

QList<QByteArray> SplitFileContents(const QList<xVirtualFile> &files, const QByteArray &contents,
                                    QString *error)
{
    QList<QByteArray> parts;
    // A single descriptor whose size is 0 is taken as "size unknown": the whole contents become
    // that one file.
    if (files.size() == 1 && files[0].size == 0) {
        parts.append(contents);
        return parts;
    }
    quint64 at = 0;
    for (const xVirtualFile &f : files) {
        // at never exceeds the contents' size, so the unsigned difference cannot wrap; with 100
        // bytes and sizes 60 then 50, the second check sees 50 > 40 and reports 40 of the 50
        // bytes.
        if (f.size > quint64(contents.size()) - at) {
            if (error)
                *error =
                    u"The clipboard holds %1 of the %2 bytes of \"%3\""_s.arg(quint64(contents.size()) - at)
                        .arg(f.size)
                        .arg(f.name);
            return {};
        }
        parts.append(contents.mid(qsizetype(at), qsizetype(f.size)));
        at += f.size;
    }
    return parts;
}

QByteArray EncodeClipDocument(const xClipDocument &doc)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // The stream version is fixed on both the writing and the reading side so the encoding does
    // not change with the Qt version in use.
    s.setVersion(QDataStream::Qt_6_0);
    s << kClipMagic << kClipVersion << qint32(DocumentKindCode(doc.kind)) << doc.class_name << doc.name
      << doc.content;
    return bytes;
}

namespace {

// Reads into a local record and assigns *doc only after the magic, the version, the stream status
// and the kind code have all passed, so a failed read leaves *doc untouched.
bool ReadClipRecord(QDataStream &s, xClipDocument *doc)
{
    quint32 magic = 0, version = 0;
    qint32 kind = 0;
    xClipDocument d;
    s >> magic >> version;
    if (magic != kClipMagic || version != kClipVersion)
        return false;
    s >> kind >> d.class_name >> d.name >> d.content;
    const std::optional<DocumentKind> known = DocumentKindFromCode(kind);
    if (s.status() != QDataStream::Ok || !known)
        return false;
    d.kind = *known;
    *doc = std::move(d);
    return true;
}

} // namespace

bool DecodeClipDocument(const QByteArray &bytes, xClipDocument *doc)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    return ReadClipRecord(s, doc);
}

bool DecodeClipDocuments(const QByteArray &bytes, QList<xClipDocument> *docs)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    QList<xClipDocument> read;
    // The loop runs at least once, so empty bytes fail on the magic; records are read back to back
    // until the stream ends, and one bad record discards them all.
    do {
        xClipDocument d;
        if (!ReadClipRecord(s, &d))
            return false;
        read.append(std::move(d));
    } while (!s.atEnd());
    *docs = std::move(read);
    return true;
}

xClipDocument ReadClipDocument(xDbLink &link, int doc_id)
{
    const std::optional<xStoredDocument> stored = ReadStoredDocument(link, doc_id);
    if (!stored)
        throw xError(u"There is no document with the identifier %1"_s.arg(doc_id));
    xClipDocument doc;
    doc.class_name = stored->class_name;
    // The kind is derived from the stored class name rather than stored with the document.
    doc.kind = KindOfClassName(doc.class_name);
    doc.content = stored->Content();
    // A document without an entry name keeps an empty name.
    if (const std::optional<QString> name = DocumentName(link, doc_id))
        doc.name = *name;
    return doc;
}

xCopyBuilder::xCopyBuilder(const QString &export_dir) : dir_(export_dir)
{
    // The previous copy's files go.
    QDir dir(export_dir);
    // Everything already in export_dir is deleted before the folder is made again; a caller must
    // not point it at a folder holding anything else.
    if (dir.exists())
        dir.removeRecursively();
    if (!QDir().mkpath(export_dir))
        throw xError(u"Cannot create the folder \"%1\""_s.arg(export_dir));
}

void xCopyBuilder::Add(const xClipDocument &doc)
{
    // The file is written first, so when WriteDocumentFile throws, neither the URL list nor the
    // own form has changed; taken_ is passed along with every call.
    const QString file = WriteDocumentFile(doc, dir_, &taken_);
    urls_.append(QUrl::fromLocalFile(file));
    // Each document's record is appended to the previous ones, the layout DecodeClipDocuments
    // reads back.
    own_form_ += EncodeClipDocument(doc);
    if (++count_ == 1)
        first_ = doc;
    else
        first_ = {}; // the formats of a single document are not offered for several
}

QMimeData *xCopyBuilder::Take()
{
    auto data = std::make_unique<xDocumentMimeData>();
    data->setData(kFolioquellObjectMime, own_form_);
    // The kind-specific formats come only from a single document; with several, first_ was reset
    // and only the own form and the file lists are offered.
    if (count_ == 1) {
        switch (first_.kind) {
        case DocumentKind::Image:
            data->jpeg = first_.content;
            break;
        case DocumentKind::Pdf:
            data->setData(u"application/pdf"_s, first_.content);
            data->setData(kFileGroupDescriptorMime,
                          BuildFileGroupDescriptor(first_.name + u".pdf"_s, first_.content.size()));
            data->setData(kFileContentsMime, first_.content);
            break;
        default: {
            // An embedded document is offered as its native bytes under its class's MIME type, and
            // only when its class is known and has one.
            const xOleObject object = xOleObject::LoadCompoundFile(DecodeForm1(first_.content).compound);
            if (const xDocClass *cls = object.DocClass(); cls && !cls->mimeType.isEmpty())
                data->setData(cls->mimeType, object.NativeBytes());
            break;
        }
        }
    }
    data->setUrls(urls_);
    // The GNOME list is "copy" followed by one encoded URL per line, the same URLs as
    // text/uri-list.
    QByteArray copied("copy");
    for (const QUrl &url : urls_)
        copied += '\n' + url.toEncoded();
    data->setData(kGnomeCopiedFilesMime, copied);
    // Ownership passes to the caller; the builder keeps nothing of the returned object.
    return data.release();
}

QMimeData *MakeCopyMimeData(const xClipDocument &doc, const QString &export_dir)
{
    xCopyBuilder builder(export_dir);
    builder.Add(doc);
    return builder.Take();
}

namespace {

// Documents being dragged: nothing is read or written until another program asks for them.
class xDeferredCopyMimeData : public QMimeData
{
public:
    xDeferredCopyMimeData(QString export_dir, std::function<void(xCopyBuilder &)> fill)
        : export_dir_(std::move(export_dir)), fill_(std::move(fill))
    {
    }

    QStringList formats() const override
    {
        QStringList f = QMimeData::formats();
        // The three formats every copy has are advertised up front, so a drop target sees them
        // before anything is written.
        for (const QString &own : {kFolioquellObjectMime, u"text/uri-list"_s, kGnomeCopiedFilesMime})
            if (!f.contains(own))
                f.append(own);
        return f;
    }
    bool hasFormat(const QString &mime_type) const override { return formats().contains(mime_type); }

protected:
    QVariant retrieveData(const QString &mime_type, QMetaType type) const override
    {
        // Formats set directly on this object are answered from it and never trigger the export.
        if (QMimeData::formats().contains(mime_type))
            return QMimeData::retrieveData(mime_type, type);
        // built_ is set before the attempt, so the export runs at most once: when it throws, the
        // error is logged and every later request gets an empty answer instead of a retry.
        if (!built_) {
            built_ = true;
            try {
                xCopyBuilder builder(export_dir_);
                fill_(builder);
                made_.reset(builder.Take());
            } catch (const xError &e) {
                LogLine(u"Dragged documents not written: "_s + e.message());
            }
        }
        if (!made_ || !made_->hasFormat(mime_type))
            return {};
        // A reader asking for text/uri-list as a list gets QUrl values, built from the exported
        // data's URLs.
        if (mime_type == u"text/uri-list"_s && type.id() == QMetaType::QVariantList) {
            QVariantList urls;
            for (const QUrl &u : made_->urls())
                urls.append(u);
            return urls;
        }
        return made_->data(mime_type);
    }

private:
    QString export_dir_;
    std::function<void(xCopyBuilder &)> fill_;
    mutable bool built_ = false;
    mutable std::unique_ptr<QMimeData> made_;
};

} // namespace

QMimeData *MakeDeferredCopyMimeData(const QString &export_dir, std::function<void(xCopyBuilder &)> fill)
{
    return new xDeferredCopyMimeData(export_dir, std::move(fill));
}

xPasteOffer ReadPasteOffer(const QMimeData *data, const QList<xDocTypeRow> &types, bool read_contents)
{
    xPasteOffer offer;
    if (!data)
        return offer;
    // The own form is checked first; without read_contents its presence alone makes the offer, and
    // only a read that fails to decode sets the error with source left None.
    if (data->hasFormat(kFolioquellObjectMime)) {
        if (!read_contents || DecodeClipDocuments(data->data(kFolioquellObjectMime), &offer.objects)) {
            offer.source = xPasteSource::Object;
            return offer;
        }
        offer.error = u"The copied document cannot be read"_s;
        return offer;
    }
    // Local files are looked up even without read_contents, since the offer depends on whether
    // they still exist.
    offer.files = LocalFiles(data);
    if (!offer.files.isEmpty()) {
        offer.source = xPasteSource::Files;
        return offer;
    }
    if (data->hasFormat(kFileGroupDescriptorMime) && data->hasFormat(kFileContentsMime)) {
        if (!read_contents) {
            offer.source = xPasteSource::VirtualFiles;
            return offer;
        }
        // With contents read, an empty descriptor or contents shorter than the descriptors leave
        // source None and error set.
        offer.virtual_files = ParseFileGroupDescriptor(data->data(kFileGroupDescriptorMime));
        if (offer.virtual_files.isEmpty()) {
            offer.error = u"The clipboard's file descriptor holds no file"_s;
            return offer;
        }
        offer.contents = SplitFileContents(offer.virtual_files, data->data(kFileContentsMime), &offer.error);
        if (!offer.contents.isEmpty())
            offer.source = xPasteSource::VirtualFiles;
        return offer;
    }
    if (data->hasImage()) {
        offer.source = xPasteSource::Image;
        return offer;
    }
    // The last resort: a format whose MIME type maps to a document type's extension.
    offer.mime_type = DocumentMimeType(data, types, &offer.extension);
    if (!offer.mime_type.isEmpty())
        offer.source = xPasteSource::FileBytes;
    return offer;
}

xPreparedDocument PrepareClipDocument(const xClipDocument &doc, bool compress)
{
    xPreparedDocument p;
    p.name = doc.name;
    p.when = Now();
    xNewContent &c = p.content;
    c.kind = doc.kind;
    c.class_name = doc.class_name;
    c.compressed = compress;
    switch (doc.kind) {
    case DocumentKind::Image:
        // The JPEG is decoded here only to check it and to draw the icons; the stored bytes below
        // are still the copied ones.
        c.image = DecodeJpeg(doc.content);
        if (c.image.isNull())
            throw xError(u"The copied picture cannot be read"_s);
        p.icons = MakeIconPair(c.image);
        break;
    case DocumentKind::Pdf:
        p.icons = PdfIcons(doc.content);
        break;
    default:
        c.object = xOleObject::LoadCompoundFile(DecodeForm1(doc.content).compound);
        break;
    }
    // The stored form travels as it is: nothing is decoded and encoded again.
    c.stored = compress ? CompressContent(doc.content) : doc.content;
    return p;
}

xPreparedDocument PreparePdfBytes(const QByteArray &bytes, const QString &name, bool compress)
{
    xClipDocument doc;
    doc.kind = DocumentKind::Pdf;
    doc.class_name = kPdfClassName;
    doc.name = name;
    doc.content = bytes;
    return PrepareClipDocument(doc, compress);
}

xPreparedDocument PrepareImage(const QImage &image, const QString &name, bool compress)
{
    if (image.isNull())
        throw xError(u"The picture on the clipboard cannot be read"_s);
    xPreparedDocument p;
    p.name = name;
    p.when = Now();
    p.content.kind = DocumentKind::Image;
    p.content.class_name = kImageClassName;
    p.content.image = image;
    p.content.compressed = compress;
    const QByteArray jpeg = EncodeJpeg(image);
    // A picture from outside is stored as JPEG, compressed as well when asked.
    p.content.stored = compress ? CompressContent(jpeg) : jpeg;
    p.icons = MakeIconPair(image);
    return p;
}

xPreparedDocument PrepareFileBytes(const QByteArray &bytes, const QString &extension, const QString &name,
                                   bool compress, const QString &work_dir)
{
    // The temporary folder and the file in it are removed when dir goes out of scope, after
    // PrepareDocumentFromFile has read the file.
    QTemporaryDir dir(QDir(work_dir).filePath(u"paste-XXXXXX"_s));
    if (!dir.isValid())
        throw xError(u"Cannot create a working folder: %1"_s.arg(dir.errorString()));
    // The kind of a file follows the extension texts of its path, so the name carries no other dot.
    QString base = SanitizeWorkFileName(name);
    // "report.v2" with ".DOC" becomes "report_v2.doc", so the extension is the only dotted part;
    // the document itself keeps the unchanged name set below.
    base.replace(u'.', u'_');
    const QString path = dir.filePath(base + extension.toLower());
    WriteFileSafely(path, bytes);
    xPreparedDocument p = PrepareDocumentFromFile(path, compress);
    p.name = name;
    p.when = Now();
    return p;
}
