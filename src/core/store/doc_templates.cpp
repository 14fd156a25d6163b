// Generates empty OpenDocument, OOXML and RTF documents (the smallest packages that office applications
// open as a blank text, sheet or slide) and has LibreOffice convert the legacy binary forms once.
#include "core/store/doc_templates.h"

#include "core/shell/errors.h"
#include "core/store/office_convert.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// One entry of a package to be zipped; name must point to storage that outlives ZipParts, which
// every caller here satisfies with string literals, while data is owned by the entry.
struct Part
{
    const char *name;
    QByteArray data;
    bool stored; // written uncompressed (the ODF "mimetype" entry must be)
};

// Prepended by Xml to every XML part, so each part opens with the same UTF-8 declaration.
const char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Concatenates the declaration and body; Xml("") yields the declaration alone, which PmlPart uses
// as the start of its part.
QByteArray Xml(const char *body)
{
    return QByteArray(kXmlDecl) + body;
}

// Lists the package root with mediaType and the three XML parts that OdfParts makes; neither the
// mimetype entry nor the manifest itself is listed.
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

// The namespaces every OpenDocument part here may use.
const char kOdfNamespaces[] =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\"";

// styles is the inside of office:document-styles (empty for documents that need no master page).
QList<Part> OdfParts(const char *mediaType, const char *body, const char *styles_body = "")
{
    // The meta part declares only the office and meta namespaces, so it takes this single
    // declaration instead of kOdfNamespaces.
    static const char kOffice[] = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"";
    // The caller's body goes inside office:body, e.g. "<office:text><text:p/></office:text>" for a
    // text document with one empty paragraph.
    const QByteArray content = Xml("<office:document-content ") + kOdfNamespaces +
                               " office:version=\"1.2\"><office:body>" + body +
                               "</office:body></office:document-content>\n";
    // With the default empty styles_body this is an office:document-styles element with nothing
    // inside it; only the presentation passes kOdpStyles.
    const QByteArray styles = Xml("<office:document-styles ") + kOdfNamespaces + " office:version=\"1.2\">" +
                              styles_body + "</office:document-styles>\n";
    // The generator entry is the only metadata written; no title or dates are set.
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

// The two Default entries cover every .rels and .xml part by extension; overrides gives each main
// part its specific content type, matched by absolute part name.
QByteArray OoxmlContentTypes(const char *overrides)
{
    return Xml("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>") +
           overrides + "</Types>\n";
}

// Wraps Relationship elements, e.g. those built by Rel, in the package's Relationships root.
QByteArray OoxmlRels(const char *relationships)
{
    return Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
           relationships + "</Relationships>\n";
}

// Three parts: the content types, the root relationship that names word/document.xml as the main
// document, and a body with one empty paragraph followed by its section properties.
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

// The root relationship leads to xl/workbook.xml; its sheet's r:id="rId1" is resolved through
// xl/_rels/workbook.xml.rels, which points at worksheets/sheet1.xml, a sheet with empty sheetData.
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

// A presentation with one blank slide: the smallest set of parts PowerPoint accepts (a slide master with
// its layout and a theme are required).
const char kPml[] = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
                    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
// Rel appends the relationship type to this prefix, so callers pass only the last word such as
// "slide" or "theme".
const char kRelBase[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// A shape tree holding only its group properties, no shapes; the master, the layout (renamed
// "Blank") and the slide all reuse it.
const char kEmptyShapeTree[] = "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/>"
                               "<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/></p:spTree></p:cSld>";

// E.g. Rel("rId2", "slide", "slides/slide1.xml") gives <Relationship Id="rId2"
// Type="…/relationships/slide" Target="slides/slide1.xml"/>, with the type prefixed by kRelBase.
QByteArray Rel(const char *id, const char *type, const char *target)
{
    return QByteArray("<Relationship Id=\"") + id + "\" Type=\"" + kRelBase + type + "\" Target=\"" + target +
           "\"/>";
}

// attributes is pasted right after the namespaces, so it must start with a space (" type=\"blank\"
// …") or be empty.
QByteArray PmlPart(const char *element, const char *attributes, const QByteArray &inner)
{
    return Xml("") + '<' + element + ' ' + kPml + attributes + '>' + inner + "</" + element + ">\n";
}

// dk1 and lt1 are written as system colours in the fixed text; the other ten scheme entries come
// from the table, and each fill, line, effect and background list holds one entry repeated three
// times.
QByteArray ThemeXml()
{
    QByteArray colours;
    const std::pair<const char *, const char *> scheme[] = {
        {"dk2", "44546A"},     {"lt2", "E7E6E6"},     {"accent1", "4472C4"}, {"accent2", "ED7D31"},
        {"accent3", "A5A5A5"}, {"accent4", "FFC000"}, {"accent5", "5B9BD5"}, {"accent6", "70AD47"},
        {"hlink", "0563C1"},   {"folHlink", "954F72"}};
    // Each pair becomes an element named after the scheme slot holding one sRGB colour, e.g.
    // <a:dk2><a:srgbClr val="…"/></a:dk2>.
    for (const auto &[name, rgb] : scheme)
        colours += QByteArray("<a:") + name + "><a:srgbClr val=\"" + rgb + "\"/></a:" + name + '>';
    const QByteArray fonts = "<a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
    const QByteArray fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    const QByteArray line = "<a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>";
    const QByteArray effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
    return Xml("<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office\">"
               "<a:themeElements><a:clrScheme name=\"Office\">"
               "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
               "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>") +
           colours + "</a:clrScheme><a:fontScheme name=\"Office\"><a:majorFont>" + fonts +
           "</a:majorFont><a:minorFont>" + fonts +
           "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Office\">" + "<a:fillStyleLst>" + fill + fill +
           fill + "</a:fillStyleLst><a:lnStyleLst>" + line + line + line +
           "</a:lnStyleLst><a:effectStyleLst>" + effect + effect + effect +
           "</a:effectStyleLst><a:bgFillStyleLst>" + fill + fill + fill +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>\n";
}

// The relationship ids form a chain: presentation.xml's rId1 and rId2 name the master and the
// slide, and rId3 the theme; the master's rId1 names the layout and rId2 the theme; the layout and
// the slide each point back through their own rId1.
QList<Part> PptxParts()
{
    const char kPmlType[] = "application/vnd.openxmlformats-officedocument.presentationml.";
    // Builds an Override whose content type is the presentationml prefix plus type; the theme
    // override is spelled out below because its type does not start with that prefix.
    const auto over = [&](const char *part, const char *type) {
        return QByteArray("<Override PartName=\"") + part + "\" ContentType=\"" + kPmlType + type + "\"/>";
    };
    const QByteArray overrides = over("/ppt/presentation.xml", "presentation.main+xml") +
                                 over("/ppt/slides/slide1.xml", "slide+xml") +
                                 over("/ppt/slideLayouts/slideLayout1.xml", "slideLayout+xml") +
                                 over("/ppt/slideMasters/slideMaster1.xml", "slideMaster+xml") +
                                 "<Override PartName=\"/ppt/theme/theme1.xml\" "
                                 "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>";
    // Placed only on the slide master; the layout and the slide carry same_colours, which keeps
    // the master's mapping.
    const QByteArray colour_map =
        "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\""
        " accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\""
        " folHlink=\"folHlink\"/>";
    const QByteArray same_colours = "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>";
    return {
        {"[Content_Types].xml", OoxmlContentTypes(overrides.constData()), false},
        {"_rels/.rels", OoxmlRels(Rel("rId1", "officeDocument", "ppt/presentation.xml").constData()), false},
        {"ppt/presentation.xml",
         PmlPart("p:presentation", "",
                 "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                 "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/></p:sldIdLst>"
                 "<p:sldSz cx=\"12192000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"),
         false},
        {"ppt/_rels/presentation.xml.rels",
         OoxmlRels((Rel("rId1", "slideMaster", "slideMasters/slideMaster1.xml") +
                    Rel("rId2", "slide", "slides/slide1.xml") + Rel("rId3", "theme", "theme/theme1.xml"))
                       .constData()),
         false},
        {"ppt/slideMasters/slideMaster1.xml",
         PmlPart("p:sldMaster", "",
                 kEmptyShapeTree + colour_map +
                     "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst>"),
         false},
        {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
         OoxmlRels((Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                    Rel("rId2", "theme", "../theme/theme1.xml"))
                       .constData()),
         false},
        {"ppt/slideLayouts/slideLayout1.xml",
         PmlPart("p:sldLayout", " type=\"blank\" preserve=\"1\"",
                 QByteArray(kEmptyShapeTree).replace("<p:cSld>", "<p:cSld name=\"Blank\">") + same_colours),
         false},
        {"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
         OoxmlRels(Rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml").constData()), false},
        {"ppt/slides/slide1.xml", PmlPart("p:sld", "", kEmptyShapeTree + same_colours), false},
        {"ppt/slides/_rels/slide1.xml.rels",
         OoxmlRels(Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml").constData()), false},
        {"ppt/theme/theme1.xml", ThemeXml(), false}};
}

// An OpenDocument presentation needs a master page (with its page layout) for its one slide.
const char kOdpStyles[] =
    "<office:automatic-styles><style:page-layout style:name=\"PM1\"><style:page-layout-properties"
    " fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\" fo:margin-left=\"0cm\" fo:margin-right=\"0cm\""
    " fo:page-width=\"28cm\" fo:page-height=\"15.75cm\" style:print-orientation=\"landscape\"/>"
    "</style:page-layout></office:automatic-styles>"
    "<office:master-styles><style:master-page style:name=\"Default\" style:page-layout-name=\"PM1\"/>"
    "</office:master-styles>";

// The message is copied before zip_error_fini, which releases the error's resources; the function
// always throws.
[[noreturn]] void ZipFailure(zip_error_t *error)
{
    const QString text = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw xError(u"Cannot write a new empty document: "_s + text);
}

// Builds the archive in memory: a growable buffer source is opened as an empty archive, each part
// is added in list order, and after zip_close the buffer's bytes are read back out.
QByteArray ZipParts(const QList<Part> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        ZipFailure(&error);
    zip_source_keep(buffer); // the archive releases its reference on close; the bytes are read afterwards
    // ZIP_TRUNCATE starts from an empty archive whatever the buffer holds.
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        ZipFailure(&error);
    }
    // One timestamp for every entry, taken once so all parts of a package carry the same time.
    const time_t now = QDateTime::currentSecsSinceEpoch();
    for (const Part &part : parts) {
        // The part data outlives zip_close below, so libzip may refer to it without copying.
        zip_source_t *source = zip_source_buffer(archive, part.data.constData(), part.data.size(), 0);
        // On success libzip owns source; when zip_file_add fails the source is freed by hand just
        // below.
        const zip_int64_t index = source ? zip_file_add(archive, part.name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            // The archive's error code is copied into error before zip_discard, which frees the
            // archive and its error with it.
            zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
            zip_discard(archive);
            zip_source_free(buffer);
            ZipFailure(&error);
        }
        // Only parts marked stored skip deflate; with the mimetype entry first in OdfParts, it
        // lands first and uncompressed.
        zip_set_file_compression(archive, index, part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(archive, index, now, 0);
    }
    // The whole archive is written into buffer here; a failure is reported through the same path
    // as a failed add.
    if (zip_close(archive) < 0) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), 0);
        zip_discard(archive);
        zip_source_free(buffer);
        ZipFailure(&error);
    }

    QByteArray bytes;
    zip_stat_t stat;
    // Reopening the kept buffer reads the finished archive; a failed open, stat or short read
    // leaves bytes empty, which is treated as a failure below.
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

// The legacy binary forms: which OpenDocument template LibreOffice converts, and into what.
struct Conversion
{
    // The OpenDocument kind that EmptyDocument generates as LibreOffice's input.
    xTemplateKind source;
    const char *source_ext;
    const char *ext;
    const char *filter; // LibreOffice's export filter
};

// Fills c and returns true only for Doc, Xls and Ppt; for any other kind c is left untouched.
bool ConversionOf(xTemplateKind kind, Conversion *c)
{
    switch (kind) {
    case xTemplateKind::Doc:
        *c = {xTemplateKind::Odt, "odt", "doc", "MS Word 97"};
        return true;
    case xTemplateKind::Xls:
        *c = {xTemplateKind::Ods, "ods", "xls", "MS Excel 97"};
        return true;
    case xTemplateKind::Ppt:
        *c = {xTemplateKind::Odp, "odp", "ppt", "MS PowerPoint 97"};
        return true;
    default:
        return false;
    }
}

// Raised whenever the OpenDocument templates change, so that older conversions in the cache are not used.
constexpr int kTemplateRevision = 1;
// A conversion starts LibreOffice once; a slow machine's first start can take a while.
constexpr int kConversionTimeoutMs = 180000;

// E.g. for Xls with kTemplateRevision 1: "<cache>/templates/empty-1.xls".
QString CachedTemplatePath(const Conversion &c)
{
    return QDir(TemplateCacheDir())
        .filePath(u"empty-%1.%2"_s.arg(kTemplateRevision).arg(QLatin1String(c.ext)));
}

// The binary Office formats are OLE compound files.
bool LooksConverted(const QByteArray &bytes)
{
    return bytes.size() > 512 && bytes.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

// Empty when the file is missing, unreadable or does not look converted, so a damaged cache file
// causes a fresh conversion instead of being handed out.
QByteArray ReadCached(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return LooksConverted(bytes) ? bytes : QByteArray();
}

// Writes the generated OpenDocument template into a private temporary folder, has LibreOffice
// convert it with the filter (e.g. "doc:MS Word 97") under a limit of 180 seconds, and accepts
// only output that looks like a compound file.
QByteArray Convert(const Conversion &c)
{
    if (!LibreOfficeAvailable())
        throw xError(
            u"LibreOffice (soffice) is needed to make an empty %1 file, and it is not installed"_s.arg(
                QLatin1String(c.ext)));
    QTemporaryDir work;
    if (!work.isValid())
        throw xError(u"Cannot make a temporary folder for LibreOffice: "_s + work.errorString());
    const QString input = work.filePath(u"empty."_s + QLatin1String(c.source_ext));
    {
        // The file is closed at the end of this block, so its bytes are on disk before LibreOffice
        // opens it.
        QFile f(input);
        // c.source is always an OpenDocument kind, so this call zips parts and never reaches
        // ConvertedTemplate again.
        const QByteArray odf = EmptyDocument(c.source);
        if (!f.open(QIODevice::WriteOnly) || f.write(odf) != odf.size())
            throw xError(u"Cannot write \"%1\": %2"_s.arg(input, f.errorString()));
    }
    xOfficeLimits limits;
    limits.seconds = kConversionTimeoutMs / 1000;
    const xOfficeOutput out =
        ConvertWithLibreOffice(input, QLatin1String(c.source_ext),
                               QLatin1String(c.ext) + u':' + QLatin1String(c.filter), work.path(), limits);
    const QByteArray bytes = out.ok() && LooksConverted(out.files.first()) ? out.files.first() : QByteArray();
    if (bytes.isEmpty())
        throw xError(u"LibreOffice did not make an empty %1 file: %2"_s.arg(QLatin1String(c.ext), out.error));
    return bytes;
}

// Created on first use; the language makes that initialisation happen once even with several
// threads.
QMutex &ConversionMutex()
{
    static QMutex mutex;
    return mutex;
}

// The lock is held across the cache check, the conversion and the cache write, so concurrent
// callers run at most one conversion and the later one finds the cached file; since Convert never
// re-enters this function, the lock is not taken twice.
QByteArray ConvertedTemplate(const Conversion &c)
{
    QMutexLocker lock(&ConversionMutex());
    const QString cached = CachedTemplatePath(c);
    if (QByteArray bytes = ReadCached(cached); !bytes.isEmpty())
        return bytes;
    const QByteArray bytes = Convert(c);
    // The cache only saves time: a folder that cannot be written costs another conversion next time.
    if (QDir().mkpath(TemplateCacheDir())) {
        // QSaveFile replaces the cached file only on commit, so an interrupted write never leaves
        // a partial file under the cached name.
        QSaveFile f(cached);
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
            f.commit();
    }
    return bytes;
}

} // namespace

// Every kind except None yields bytes or throws: OpenDocument and OOXML kinds are zipped from
// generated parts, the binary forms come from a cached or fresh conversion, and RTF is a literal.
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
    case xTemplateKind::Odp:
        return ZipParts(OdfParts("application/vnd.oasis.opendocument.presentation",
                                 "<office:presentation><draw:page draw:name=\"page1\""
                                 " draw:master-page-name=\"Default\"/></office:presentation>",
                                 kOdpStyles));
    case xTemplateKind::Docx:
        return ZipParts(DocxParts());
    case xTemplateKind::Xlsx:
        return ZipParts(XlsxParts());
    case xTemplateKind::Pptx:
        return ZipParts(PptxParts());
    case xTemplateKind::Doc:
    case xTemplateKind::Xls:
    case xTemplateKind::Ppt: {
        // ConversionOf always succeeds for these three kinds, so c is filled before use.
        Conversion c;
        ConversionOf(kind, &c);
        return ConvertedTemplate(c);
    }
    case xTemplateKind::Rtf:
        return QByteArrayLiteral(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\f0\\fs24\\par}\r\n");
    case xTemplateKind::None:
        break;
    }
    // Reached for None and for any value outside the listed cases.
    throw xError(u"No empty document can be made for this document type"_s);
}

bool TemplateIsConverted(xTemplateKind kind)
{
    Conversion c;
    return ConversionOf(kind, &c);
}

// None is never available; zipped and RTF kinds always are; a converted kind needs LibreOffice or
// a valid cached copy from an earlier conversion.
bool TemplateAvailable(xTemplateKind kind)
{
    if (kind == xTemplateKind::None)
        return false;
    Conversion c;
    if (!ConversionOf(kind, &c))
        return true;
    return LibreOfficeAvailable() || !ReadCached(CachedTemplatePath(c)).isEmpty();
}

// The folder may not exist yet; ConvertedTemplate creates it before writing the cache.
QString TemplateCacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/templates"_s;
}
