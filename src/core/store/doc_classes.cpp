// The document class table and its lookups. The table is plain data: adding a class means adding a row,
// no code elsewhere branches on a particular class.
#include "core/store/doc_classes.h"

#include <QMimeDatabase>

using namespace Qt::StringLiterals;

// ProgIDs follow what Windows registers for each format, so objects embedded by Office on Windows
// (whose \1CompObj names these) and objects made here read the same. OpenDocument files use the ProgIDs
// LibreOffice registers for its embeddable documents on Windows ("LibreOffice.WriterDocument.1" and so on);
// they have no class identifier that Office would recognise, so their CLSID stays null.
const QList<xDocClass> &DocClasses()
{
    static const QList<xDocClass> table = {
        {u"Word.Document.8"_s,
         u"Word 97-2003 Document"_s,
         {u"doc"_s},
         u"application/msword"_s,
         xNativeLayout::Storage,
         QUuid(u"{00020906-0000-0000-C000-000000000046}"),
         u"x-office-document"_s,
         xTemplateKind::Doc,
         u"WordDocument"_s},
        {u"Word.Document.12"_s,
         u"Word Document"_s,
         {u"docx"_s},
         u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s,
         xNativeLayout::PackageStream,
         QUuid(u"{F4754C9B-64F5-4B40-8AF4-679732AC0607}"),
         u"x-office-document"_s,
         xTemplateKind::Docx,
         u"word"_s},
        {u"Excel.Sheet.8"_s,
         u"Excel 97-2003 Worksheet"_s,
         {u"xls"_s},
         u"application/vnd.ms-excel"_s,
         xNativeLayout::Storage,
         QUuid(u"{00020820-0000-0000-C000-000000000046}"),
         u"x-office-spreadsheet"_s,
         xTemplateKind::Xls,
         u"Workbook"_s},
        {u"Excel.Sheet.12"_s,
         u"Excel Worksheet"_s,
         {u"xlsx"_s},
         u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s,
         xNativeLayout::PackageStream,
         QUuid(u"{00020830-0000-0000-C000-000000000046}"),
         u"x-office-spreadsheet"_s,
         xTemplateKind::Xlsx,
         u"xl"_s},
        {u"PowerPoint.Show.8"_s,
         u"PowerPoint 97-2003 Slide Show"_s,
         {u"ppt"_s, u"pps"_s},
         u"application/vnd.ms-powerpoint"_s,
         xNativeLayout::Storage,
         QUuid(u"{64818D10-4F9B-11CF-86EA-00AA00B929E8}"),
         u"x-office-presentation"_s,
         xTemplateKind::Ppt,
         u"PowerPoint Document"_s},
        {u"PowerPoint.Show.12"_s,
         u"PowerPoint Presentation"_s,
         {u"pptx"_s},
         u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s,
         xNativeLayout::PackageStream,
         QUuid(u"{CF4F55F4-8F87-4D47-80BB-5808164BB3F8}"),
         u"x-office-presentation"_s,
         xTemplateKind::Pptx,
         u"ppt"_s},
        {u"LibreOffice.WriterDocument.1"_s,
         u"OpenDocument Text"_s,
         {u"odt"_s},
         u"application/vnd.oasis.opendocument.text"_s,
         xNativeLayout::Ole10Native,
         QUuid(),
         u"x-office-document"_s,
         xTemplateKind::Odt,
         {}},
        {u"LibreOffice.CalcDocument.1"_s,
         u"OpenDocument Spreadsheet"_s,
         {u"ods"_s},
         u"application/vnd.oasis.opendocument.spreadsheet"_s,
         xNativeLayout::Ole10Native,
         QUuid(),
         u"x-office-spreadsheet"_s,
         xTemplateKind::Ods,
         {}},
        {u"LibreOffice.ImpressDocument.1"_s,
         u"OpenDocument Presentation"_s,
         {u"odp"_s},
         u"application/vnd.oasis.opendocument.presentation"_s,
         xNativeLayout::Ole10Native,
         QUuid(),
         u"x-office-presentation"_s,
         xTemplateKind::Odp,
         {}},
        {u"Word.RTF.8"_s,
         u"Rich Text Format"_s,
         {u"rtf"_s},
         u"application/rtf"_s,
         xNativeLayout::Ole10Native,
         QUuid(),
         u"x-office-document"_s,
         xTemplateKind::Rtf,
         {}},
        // Catch-all: the OLE Packager carries any other file unchanged.
        {u"Package"_s,
         u"Package"_s,
         {},
         u"application/octet-stream"_s,
         xNativeLayout::Ole10Native,
         QUuid(u"{0003000C-0000-0000-C000-000000000046}"),
         u"text-x-generic"_s,
         xTemplateKind::None,
         {}},
    };
    return table;
}

QString xDocClass::DefaultFileName() const
{
    return u"document."_s + (extensions.isEmpty() ? u"bin"_s : extensions.first());
}

const xDocClass &PackageDocClass()
{
    return DocClasses().last();
}

const xDocClass *DocClassByProgId(QStringView progId)
{
    for (const xDocClass &c : DocClasses()) {
        if (progId.compare(c.progId, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const xDocClass *DocClassByExtension(QStringView extension)
{
    if (extension.startsWith(u'.'))
        extension = extension.mid(1);
    if (extension.isEmpty())
        return nullptr;
    for (const xDocClass &c : DocClasses()) {
        for (const QString &e : c.extensions) {
            if (extension.compare(e, Qt::CaseInsensitive) == 0)
                return &c;
        }
    }
    return nullptr;
}

const xDocClass *DocClassByMimeType(QStringView mimeType)
{
    const auto find = [](QStringView name) -> const xDocClass * {
        for (const xDocClass &c : DocClasses()) {
            if (name.compare(c.mimeType, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    };
    if (const xDocClass *c = find(mimeType))
        return c;
    // Aliases such as text/rtf or application/x-msword name the same type under another name.
    const QMimeType canonical = QMimeDatabase().mimeTypeForName(mimeType.toString());
    if (canonical.isValid() && canonical.name().compare(mimeType, Qt::CaseInsensitive) != 0)
        return find(canonical.name());
    return nullptr;
}

const xDocClass *DocClassByClsid(const QUuid &clsid)
{
    if (clsid.isNull())
        return nullptr;
    for (const xDocClass &c : DocClasses()) {
        if (c.clsid == clsid)
            return &c;
    }
    return nullptr;
}

const xDocClass *DocClassByMarker(xNativeLayout layout, QStringView name)
{
    for (const xDocClass &c : DocClasses()) {
        if (c.layout == layout && !c.marker.isEmpty() && c.marker == name)
            return &c;
    }
    return nullptr;
}

const xDocClass &DocClassForFile(const QString &path)
{
    // Only the file name counts: a dot in a folder name is not an extension.
    const QStringView name = QStringView(path).mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        if (const xDocClass *c = DocClassByExtension(name.mid(dot + 1)))
            return *c;
    }
    return PackageDocClass();
}
