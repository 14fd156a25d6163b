// Exporting a stored document to a file in the format its name asks for.
#include "core/store/doc_export.h"

#include "core/db/kinds.h"
#include "core/shell/errors.h"
#include "core/shell/safe_file.h"
#include "core/store/doc_saver.h"
#include "core/store/image_codec.h"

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
