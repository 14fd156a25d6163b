// Generates empty OpenDocument, OOXML and RTF documents: the smallest packages that office applications
// open as a blank text or a blank sheet.
#include "core/store/doc_templates.h"

#include "core/shell/errors.h"

#include <QDateTime>
#include <QList>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

struct Part
{
    const char *name;
    QByteArray data;
    bool stored; // written uncompressed (the ODF "mimetype" entry must be)
};

const char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QByteArray Xml(const char *body)
{
    return QByteArray(kXmlDecl) + body;
}

QByteArray OdfManifest(const char *mediaType)
{
    return Xml("<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
               " manifest:version=\"1.2\">\n"
               " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
               "manifest:media-type=\"") +
           mediaType +
           "\"/>\n"
           " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
           " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
           " <manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n"
           "</manifest:manifest>\n";
}

QList<Part> OdfParts(const char *mediaType, const char *body)
{
    static const char kOffice[] = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"";
    const QByteArray content =
        Xml("<office:document-content ") + kOffice +
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.2\">"
        "<office:body>" +
        body + "</office:body></office:document-content>\n";
    const QByteArray styles = Xml("<office:document-styles ") + kOffice + " office:version=\"1.2\"/>\n";
    const QByteArray meta =
        Xml("<office:document-meta ") + kOffice +
        " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" office:version=\"1.2\">"
        "<office:meta><meta:generator>Folioquell</meta:generator></office:meta>"
        "</office:document-meta>\n";
    // The mimetype entry comes first and uncompressed so that the type can be read at a fixed offset.
    return {{"mimetype", QByteArray(mediaType), true},
            {"META-INF/manifest.xml", OdfManifest(mediaType), false},
            {"content.xml", content, false},
            {"styles.xml", styles, false},
            {"meta.xml", meta, false}};
}

QByteArray OoxmlContentTypes(const char *overrides)
{
    return Xml("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>") +
           overrides + "</Types>\n";
}

QByteArray OoxmlRels(const char *relationships)
{
    return Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
           relationships + "</Relationships>\n";
}

QList<Part> DocxParts()
{
    return {
        {"[Content_Types].xml",
         OoxmlContentTypes("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                           "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"),
         false},
        {"_rels/.rels",
         OoxmlRels("<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/officeDocument\" Target=\"word/document.xml\"/>"),
         false},
        {"word/document.xml",
         Xml("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
             "<w:body><w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
             "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\""
             " w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>\n"),
         false}};
}

QList<Part> XlsxParts()
{
    return {
        {"[Content_Types].xml",
         OoxmlContentTypes("<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                           "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                           "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                           "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"),
         false},
        {"_rels/.rels",
         OoxmlRels("<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"),
         false},
        {"xl/workbook.xml",
         Xml("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>\n"),
         false},
        {"xl/_rels/workbook.xml.rels",
         OoxmlRels("<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"),
         false},
        {"xl/worksheets/sheet1.xml",
         Xml("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
             "<sheetData/></worksheet>\n"),
         false}};
}

[[noreturn]] void ZipFailure(zip_error_t *error)
{
    const QString text = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw xError(u"Cannot write a new empty document: "_s + text);
}

QByteArray ZipParts(const QList<Part> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        ZipFailure(&error);
    zip_source_keep(buffer); // the archive releases its reference on close; the bytes are read afterwards
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        ZipFailure(&error);
    }
    const time_t now = QDateTime::currentSecsSinceEpoch();
    for (const Part &part : parts) {
        // The part data outlives zip_close below, so libzip may refer to it without copying.
        zip_source_t *source = zip_source_buffer(archive, part.data.constData(), part.data.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, part.name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
            zip_discard(archive);
            zip_source_free(buffer);
            ZipFailure(&error);
        }
        zip_set_file_compression(archive, index, part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(archive, index, now, 0);
    }
    if (zip_close(archive) < 0) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
        zip_discard(archive);
        zip_source_free(buffer);
        ZipFailure(&error);
    }

    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_open(buffer) == 0) {
        if (zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            bytes.resize(qsizetype(stat.size));
            if (zip_source_read(buffer, bytes.data(), stat.size) != zip_int64_t(stat.size))
                bytes.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (bytes.isEmpty())
        throw xError(u"Cannot write a new empty document: the archive could not be read back"_s);
    return bytes;
}

} // namespace

QByteArray EmptyDocument(xTemplateKind kind)
{
    switch (kind) {
    case xTemplateKind::Odt:
        return ZipParts(
            OdfParts("application/vnd.oasis.opendocument.text", "<office:text><text:p/></office:text>"));
    case xTemplateKind::Ods:
        return ZipParts(OdfParts("application/vnd.oasis.opendocument.spreadsheet",
                                 "<office:spreadsheet><table:table table:name=\"Sheet1\"><table:table-row>"
                                 "<table:table-cell/></table:table-row></table:table></office:spreadsheet>"));
    case xTemplateKind::Docx:
        return ZipParts(DocxParts());
    case xTemplateKind::Xlsx:
        return ZipParts(XlsxParts());
    case xTemplateKind::Rtf:
        return QByteArrayLiteral(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\f0\\fs24\\par}\r\n");
    case xTemplateKind::None:
        break;
    }
    throw xError(u"No empty document can be made for this document type"_s);
}
