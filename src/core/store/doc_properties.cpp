// The Properties of a document: its entry, its content read from the doc row (a picture's header, a PDF's
// page count, an office document's object), its own file name and the paths of the folders it is in.
#include "core/store/doc_properties.h"

#include "core/db/doc_database.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/db/referenc_table.h"
#include "core/store/doc_classes.h"
#include "core/store/doc_saver.h"
#include "core/store/image_codec.h"
#include "core/store/ole_object.h"
#include "core/store/pdf_document.h"

#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// The folders' paths from the top of the tree, sorted.
QStringList FolderPaths(xDocDatabase &db, const QList<int> &ids)
{
    QHash<int, xFolderRow> rows;
    for (const xFolderRow &row : LoadFolderRows(db))
        rows.insert(row.id, row);
    QStringList paths;
    for (int id : ids) {
        QStringList parts;
        // The loader leaves out folders that hang from no folder; a circle would never end.
        for (int at = id, steps = 0; rows.contains(at) && steps < rows.size(); at = rows[at].parent, ++steps)
            parts.prepend(rows[at].name);
        if (!parts.isEmpty())
            paths.append(parts.join(u" / "_s));
    }
    paths.sort(Qt::CaseInsensitive);
    return paths;
}

} // namespace

QString FileNameOfDocument(const QString &name, const QString &extension)
{
    const QString base = name.trimmed().isEmpty() ? u"document"_s : name.trimmed();
    if (extension.isEmpty() || base.endsWith(u'.' + extension, Qt::CaseInsensitive))
        return base;
    return base + u'.' + extension;
}

QString FileNameOfObject(const QString &name, const xOleObject &object)
{
    // A packaged file carries the name it was embedded under; the other layouts only their class's
    // "document.<ext>", which says nothing of this document.
    const xDocClass *cls = object.DocClass();
    const QString native = object.NativeFileName();
    if (object.Layout() == xNativeLayout::Ole10Native && !native.isEmpty() &&
        (!cls || native != cls->DefaultFileName()))
        return native;
    return FileNameOfDocument(name, QFileInfo(native).suffix());
}

xDocProperties ReadDocumentProperties(xDocDatabase &db, int doc_id)
{
    xDocProperties p;
    const std::optional<xDocListRow> entry = ReadDocumentEntry(db, doc_id);
    const std::optional<xStoredDocument> stored = ReadStoredDocument(*db.Link(), doc_id);
    if (!entry || !stored)
        return p;
    p.doc_id = doc_id;
    p.name = entry->name;
    p.type = entry->type;
    p.created = entry->created;
    p.modified = entry->modified;
    p.stored_size = stored->stored.size();
    p.compressed = stored->compressed;
    p.kind = KindOfClassName(stored->class_name);
    const QByteArray content = stored->Content();
    switch (p.kind) {
    case DocumentKind::Image: {
        p.original_size = content.size();
        const xImageProbe probe = ProbeImage(content);
        p.format = ImageFormatName(probe.extension);
        p.dimensions = probe.size;
        p.file_name = FileNameOfDocument(p.name, probe.extension);
        break;
    }
    case DocumentKind::Pdf: {
        p.original_size = content.size();
        if (std::unique_ptr<Poppler::Document> pdf = OpenPdfData(content))
            p.pages = pdf->numPages();
        p.file_name = FileNameOfDocument(p.name, u"pdf"_s);
        break;
    }
    case DocumentKind::Ole: {
        const xOleObject object = xOleObject::LoadCompoundFile(DecodeForm1(content).compound);
        p.class_name = object.ProgId();
        p.original_size = object.NativeBytes().size();
        p.file_name = FileNameOfObject(p.name, object);
        break;
    }
    }
    p.folders = FolderPaths(db, FoldersOfDocument(*db.Link(), doc_id));
    return p;
}
