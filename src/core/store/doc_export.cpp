// Exporting a stored document to a file in the format its name asks for.
#include "core/store/doc_export.h"

#include "core/db/kinds.h"
#include "core/shell/errors.h"
#include "core/shell/safe_file.h"
#include "core/store/clipboard_data.h"
#include "core/store/doc_edit.h"
#include "core/store/doc_saver.h"
#include "core/store/image_codec.h"
#include "core/store/ole_object.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString ExportFilterExtension(const QString &filter_entry)
{
    const QStringList parts = filter_entry.split(u'|');
    if (parts.size() < 2)
        return {};
    QString pattern = parts.at(1).trimmed();
    if (pattern.startsWith(u'*'))
        pattern.remove(0, 1);
    return pattern;
}

QString ExportPathWithExtension(const QString &name, const QString &filter_entry)
{
    const QString ext = ExportFilterExtension(filter_entry);
    // A pattern such as "*" or "*.*" names no extension to add.
    if (!ext.startsWith(u'.') || ext.size() < 2 || ext.contains(u'*') || ext.contains(u'?') ||
        name.endsWith(ext, Qt::CaseInsensitive))
        return name;
    return name + ext.toLower();
}

bool ExportDocument(xOleDocSaver &saver, int id, const QString &path, bool load)
{
    if (load && !saver.LoadDocument(id))
        return false;
    const QString ext = QFileInfo(path).suffix().toLower();
    switch (saver.kind()) {
    case DocumentKind::Image: {
        // A JPEG export is the stored JPEG itself: no second encoding, and a photo keeps its metadata.
        const QByteArray bytes = saver.ReadCurrentContent();
        if ((ext == u"jpg"_s || ext == u"jpeg"_s) && IsJpeg(bytes)) {
            WriteFileSafely(path, bytes);
            return true;
        }
        SaveImageFile(saver.image().isNull() ? DecodeJpeg(bytes) : saver.image(), path);
        return true;
    }
    case DocumentKind::Pdf: {
        // The stored bytes themselves, decompressed; the preview's working file holds the same.
        const QByteArray bytes = saver.ReadCurrentContent();
        WriteFileSafely(path, bytes);
        return true;
    }
    default: {
        if (saver.object().IsNull())
            throw xError(u"There is no embedded object to export"_s);
        const xDocClass *cls = saver.object().DocClass();
        const QString native_ext = QFileInfo(saver.object().NativeFileName()).suffix().toLower();
        // The document's own bytes whenever the target is its kind of file; a file kept in a package has
        // no other form anyone could open, and a file without an extension goes to a name without one.
        const bool packaged = saver.object().ProgId() == u"Package"_s;
        const bool native =
            packaged || ext == native_ext || (!ext.isEmpty() && cls && cls->extensions.contains(ext));
        if (native)
            saver.object().WriteNativeFile(path);
        else
            saver.object().WriteCompoundFile(path);
        return true;
    }
    }
}

QString DocumentFileName(const xClipDocument &doc, const xOleObject *object)
{
    QString ext;
    if (doc.kind == DocumentKind::Image)
        ext = u".jpg"_s;
    else if (doc.kind == DocumentKind::Pdf)
        ext = u".pdf"_s;
    else if (object)
        ext = u'.' + QFileInfo(object->NativeFileName()).suffix();
    if (ext == u"."_s)
        ext.clear();
    return SanitizeWorkFileName(doc.name.isEmpty() ? u"document"_s : doc.name) + ext;
}

QString UniqueFileName(const QString &dir, const QString &file_name, QSet<QString> *taken)
{
    const QDir folder(dir);
    // The extension is what follows the last dot, unless the name starts with it (".profile").
    const qsizetype dot = file_name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? file_name.left(dot) : file_name;
    const QString ext = dot > 0 ? file_name.mid(dot) : QString();
    QString name = file_name;
    for (int n = 2; taken->contains(name) || QFileInfo::exists(folder.filePath(name)); ++n)
        name = u"%1 (%2)%3"_s.arg(stem).arg(n).arg(ext);
    taken->insert(name);
    return name;
}

QString WriteDocumentFile(const xClipDocument &doc, const QString &dir, QSet<QString> *taken)
{
    xOleObject object;
    if (doc.kind == DocumentKind::Ole)
        object = xOleObject::LoadCompoundFile(DecodeForm1(doc.content).compound);
    const QString path = QDir(dir).filePath(UniqueFileName(dir, DocumentFileName(doc, &object), taken));
    if (doc.kind == DocumentKind::Ole)
        object.WriteNativeFile(path);
    else
        WriteFileSafely(path, doc.content);
    return path;
}

QString ExportDocumentToFolder(xDbLink &link, int doc_id, const QString &dir, QSet<QString> *taken)
{
    return WriteDocumentFile(ReadClipDocument(link, doc_id), dir, taken);
}
