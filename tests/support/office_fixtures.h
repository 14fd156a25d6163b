// Small office documents made by the tests themselves: zip packages (OOXML, OpenDocument) written with
// libzip, a hand-written PDF, an RTF, and the stored form of an embedded document holding one of them.
#pragma once

#include "core/store/ole_object.h"
#include "core/store/pdf_document.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <zip.h>

#include <utility>

namespace fq_office {

using Parts = QList<std::pair<QString, QByteArray>>;

// A zip package of the parts in order; "mimetype" is stored uncompressed as OpenDocument wants it.
inline QByteArray Zip(const Parts &parts)
{
    // libzip writes to a path, so the package is built in a temporary file. tmp stays open and in
    // scope until the bytes have been read back, so the file exists for the whole build and is
    // removed only after the return value is made.
    QTemporaryFile tmp;
    tmp.open();
    const QByteArray path = tmp.fileName().toUtf8();
    int err = 0;
    zip_t *z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto &[name, bytes] : parts) {
        // With freep 0 the source points at the caller's bytes and neither copies nor frees them.
        // The bytes belong to parts, which outlive zip_close, where libzip reads them.
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry instead of failing. i is
        // the index of the added entry, which the mimetype case needs.
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        if (name == QLatin1String("mimetype"))
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    // The archive is only written to the file here. Until then the temporary file holds none of
    // the parts.
    zip_close(z);
    QFile f(tmp.fileName());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Turns &, <, > and " into entities, so text with markup characters stays character data in both
// element text and attribute values.
inline QByteArray Esc(const QString &s)
{
    return s.toHtmlEscaped().toUtf8();
}

// kRelTypes ends in a slash so that a type name can be appended, e.g. kRelTypes +
// "officeDocument".
inline constexpr char kWordNs[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr char kRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr char kRelTypes[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A .docx of the body's WordprocessingML (inside w:body, the prefixes w:, mc:, wps:, v: bound) and further
// parts of the main document: (relationship type "header", part name "header1.xml", the part's XML).
struct DocxPart
{
    // Appended to kRelTypes, e.g. "header" or "footnotes".
    QString type;
    // Relative to word/. It is used as the relationship Target and, prefixed with "word/", as the
    // part's path in the zip.
    QString name;
    QByteArray xml;
};
inline QByteArray DocxOf(const QByteArray &body, const QList<DocxPart> &parts = {})
{
    // Relationships of word/document.xml to the extra parts, built in the loop below.
    QByteArray rels;
    // Fixed parts: a placeholder content-types part, the package relationship naming
    // word/document.xml as the main document, and the body wrapped in w:document. The wps and v
    // prefixes are bound to the plain strings "wps" and "v".
    Parts zip_parts{{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                    {QStringLiteral("_rels/.rels"),
                     QByteArray("<Relationships xmlns=\"") + kRelNs + "\"><Relationship Id=\"rId1\" Type=\"" +
                         kRelTypes + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                    {QStringLiteral("word/document.xml"),
                     QByteArray("<w:document xmlns:w=\"") + kWordNs +
                         "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                         "xmlns:wps=\"wps\" xmlns:v=\"v\"><w:body>" +
                         body + "</w:body></w:document>"}};
    // Ids follow the list order from rId1. A second part {"footer", "footer1.xml", ...} gets rId2
    // and is stored as word/footer1.xml.
    for (int i = 0; i < parts.size(); ++i) {
        rels += "<Relationship Id=\"rId" + QByteArray::number(i + 1) + "\" Type=\"" + kRelTypes +
                parts[i].type.toUtf8() + "\" Target=\"" + parts[i].name.toUtf8() + "\"/>";
        zip_parts.append({QStringLiteral("word/") + parts[i].name, parts[i].xml});
    }
    // Added last and always present. With no extra parts it holds an empty Relationships element.
    zip_parts.append({QStringLiteral("word/_rels/document.xml.rels"),
                      QByteArray("<Relationships xmlns=\"") + kRelNs + "\">" + rels + "</Relationships>"});
    return Zip(zip_parts);
}

// One paragraph of WordprocessingML with one run.
inline QByteArray WordPara(const QString &text)
{
    // xml:space="preserve" keeps leading and trailing spaces of the run's text.
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + Esc(text) + "</w:t></w:r></w:p>";
}

// A part of the main document (w:hdr, w:ftr, w:footnotes ...) holding the paragraphs.
inline QByteArray WordPartXml(const char *element, const QByteArray &paragraphs)
{
    // WordPartXml("hdr", WordPara("Top")) gives a w:hdr element that binds w: itself and holds
    // that one paragraph.
    return QByteArray("<w:") + element + " xmlns:w=\"" + kWordNs + "\">" + paragraphs + "</w:" + element +
           ">";
}

// One paragraph per string. An empty list gives an empty w:body.
inline QByteArray Docx(const QStringList &paragraphs)
{
    QByteArray body;
    for (const QString &p : paragraphs)
        body += WordPara(p);
    return DocxOf(body);
}

// Cells by sheet: each sheet a list of (reference "B2", text); texts go to the shared strings.
inline QByteArray Xlsx(const QList<QList<std::pair<QString, QString>>> &sheets)
{
    // sst is the single shared-strings table, wb the workbook's sheet entries and rels its
    // relationships. n runs across all sheets, so each cell's value is its text's index in sst.
    QByteArray sst, wb, rels;
    int n = 0;
    Parts parts{{QStringLiteral("[Content_Types].xml"), "<Types/>"}};
    for (int s = 0; s < sheets.size(); ++s) {
        QByteArray cells;
        // Every cell gets its own row element, with no row number; the position comes only from
        // the cell reference. For sheets {{A1 "x", B2 "y"}, {C3 "z"}}, the cells hold 0 and 1 in
        // sheet1 and 2 in sheet2, and sst lists x, y, z.
        for (const auto &[ref, text] : sheets[s]) {
            cells +=
                "<row><c r=\"" + ref.toUtf8() + "\" t=\"s\"><v>" + QByteArray::number(n++) + "</v></c></row>";
            sst += "<si><t>" + Esc(text) + "</t></si>";
        }
        // Sheet s+1 is named "S<s+1>", has relationship rId<s+1>, and targets
        // worksheets/sheet<s+1>.xml relative to xl/.
        const QByteArray id = "rId" + QByteArray::number(s + 1);
        wb += "<sheet name=\"S" + QByteArray::number(s + 1) + "\" sheetId=\"" + QByteArray::number(s + 1) +
              "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Target=\"worksheets/sheet" + QByteArray::number(s + 1) +
                ".xml\"/>";
        parts.append(
            {QStringLiteral("xl/worksheets/sheet%1.xml").arg(s + 1),
             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                 cells + "</sheetData></worksheet>"});
    }
    parts.append({QStringLiteral("xl/workbook.xml"),
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
                      wb + "</sheets></workbook>"});
    // These relationships carry no namespace and no Type attribute, only Id and Target.
    parts.append(
        {QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships>" + rels + "</Relationships>"});
    // Appended after the loop, so it holds the text of every cell on every sheet.
    parts.append({QStringLiteral("xl/sharedStrings.xml"), "<sst>" + sst + "</sst>"});
    return Zip(parts);
}

// A .pptx of slides, each (slide text, speaker notes); a slide without notes has no notes part.
inline QByteArray PptxWithNotes(const QList<std::pair<QString, QString>> &slides)
{
    QByteArray ids, rels;
    Parts parts{{QStringLiteral("[Content_Types].xml"), "<Types/>"}};
    // Wraps a text in one shape holding one paragraph with one run. Slides and notes use the same
    // form.
    auto shape = [](const QString &text) {
        return "<p:sp><p:txBody><a:p><a:r><a:t>" + Esc(text) + "</a:t></a:r></a:p></p:txBody></p:sp>";
    };
    for (int i = 0; i < slides.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const QByteArray id = "rId" + n;
        // Slide ids start at 256, so the third slide gets id 258 and relationship rId3.
        ids += "<p:sldId id=\"" + QByteArray::number(256 + i) + "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Target=\"slides/slide" + n + ".xml\"/>";
        parts.append({QStringLiteral("ppt/slides/slide%1.xml").arg(i + 1),
                      "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree>" + shape(slides[i].first) +
                          "</p:spTree></p:cSld></p:sld>"});
        // With empty notes the slide gets neither a relationships part nor a notes part.
        if (slides[i].second.isEmpty())
            continue;
        // Each slide's own rels part uses rId1 for its notes, pointing from ppt/slides/ to
        // ../notesSlides/notesSlide<n>.xml.
        parts.append({QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(i + 1),
                      QByteArray("<Relationships xmlns=\"") + kRelNs +
                          "\"><Relationship Id=\"rId1\" Type=\"" + kRelTypes +
                          "notesSlide\" Target=\"../notesSlides/notesSlide" + n +
                          ".xml\"/></Relationships>"});
        parts.append({QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(i + 1),
                      "<p:notes xmlns:p=\"p\" xmlns:a=\"a\"><p:cSld><p:spTree>" + shape(slides[i].second) +
                          "</p:spTree></p:cSld></p:notes>"});
    }
    // Written after the loop so that sldIdLst holds every slide in order. The p prefix is bound to
    // the string "p".
    parts.append(
        {QStringLiteral("ppt/presentation.xml"),
         "<p:presentation xmlns:p=\"p\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><p:sldIdLst>" +
             ids + "</p:sldIdLst></p:presentation>"});
    parts.append(
        {QStringLiteral("ppt/_rels/presentation.xml.rels"), "<Relationships>" + rels + "</Relationships>"});
    return Zip(parts);
}

inline QByteArray Pptx(const QStringList &slides)
{
    // Every slide gets empty notes, so no notes parts are written.
    QList<std::pair<QString, QString>> list;
    for (const QString &s : slides)
        list.append({s, QString()});
    return PptxWithNotes(list);
}

// An OpenDocument package: content.xml with the body (office:body's content) and, when given, styles.xml
// with the master styles (office:master-styles' content).
inline QByteArray Odf(const QByteArray &mimetype, const QByteArray &body,
                      const QByteArray &master_styles = {})
{
    // One set of namespace declarations, shared by content.xml and styles.xml.
    const QByteArray ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                          "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\"";
    // mimetype comes first, so Zip makes it the archive's first entry as well as storing it
    // uncompressed.
    Parts parts{{QStringLiteral("mimetype"), mimetype},
                {QStringLiteral("content.xml"), "<office:document-content " + ns + "><office:body>" + body +
                                                    "</office:body></office:document-content>"}};
    // styles.xml is written only when master styles are given; otherwise the package has just the
    // two parts.
    if (!master_styles.isEmpty())
        parts.append({QStringLiteral("styles.xml"), "<office:document-styles " + ns +
                                                        "><office:master-styles>" + master_styles +
                                                        "</office:master-styles></office:document-styles>"});
    return Zip(parts);
}

inline QByteArray Odt(const QStringList &paragraphs)
{
    QByteArray body;
    for (const QString &p : paragraphs)
        body += "<text:p>" + Esc(p) + "</text:p>";
    // One text:p per string inside office:text.
    return Odf("application/vnd.oasis.opendocument.text", "<office:text>" + body + "</office:text>");
}

// An .odp of slides, each (slide text, speaker notes).
inline QByteArray OdpWithNotes(const QList<std::pair<QString, QString>> &slides)
{
    QByteArray body;
    // Each page holds its slide text in one frame. Notes, when present, follow the frame inside
    // the same draw:page.
    for (const auto &[slide, notes] : slides) {
        body += "<draw:page><draw:frame><draw:text-box><text:p>" + Esc(slide) +
                "</text:p></draw:text-box></draw:frame>";
        if (!notes.isEmpty())
            body += "<presentation:notes><draw:frame><draw:text-box><text:p>" + Esc(notes) +
                    "</text:p></draw:text-box></draw:frame></presentation:notes>";
        body += "</draw:page>";
    }
    return Odf("application/vnd.oasis.opendocument.presentation",
               "<office:presentation>" + body + "</office:presentation>");
}

inline QByteArray Odp(const QStringList &paragraphs)
{
    QList<std::pair<QString, QString>> list;
    for (const QString &p : paragraphs)
        list.append({p, QString()});
    // Every slide gets empty notes, so no presentation:notes are written.
    return OdpWithNotes(list);
}

// A sheet of an .ods given as raw table rows.
inline QByteArray Ods(const QList<QByteArray> &tables)
{
    QByteArray body;
    // Each item is the raw row XML of one unnamed table.
    for (const QByteArray &t : tables)
        body += "<table:table>" + t + "</table:table>";
    return Odf("application/vnd.oasis.opendocument.spreadsheet",
               "<office:spreadsheet>" + body + "</office:spreadsheet>");
}

inline QByteArray OdsCell(const QString &text, int repeat = 1)
{
    // OdsCell("", 3) gives a self-closing table:table-cell with table:number-columns-repeated="3".
    // A repeat of 1 or less writes no attribute.
    QByteArray c = "<table:table-cell";
    if (repeat > 1)
        c += " table:number-columns-repeated=\"" + QByteArray::number(repeat) + "\"";
    if (text.isEmpty())
        return c + "/>";
    return c + "><text:p>" + Esc(text) + "</text:p></table:table-cell>";
}

inline QByteArray OdsRow(const QByteArray &cells, int repeat = 1)
{
    // OdsRow(OdsCell("a"), 2) gives one table-row element marked number-rows-repeated="2" that
    // holds the cell once.
    QByteArray r = "<table:table-row";
    if (repeat > 1)
        r += " table:number-rows-repeated=\"" + QByteArray::number(repeat) + "\"";
    return r + ">" + cells + "</table:table-row>";
}

// A line of text placed on a PDF page: its start (points from the bottom left) and its Latin-1 text.
struct PdfLine
{
    // The defaults put the line one inch (72 points) from the left and 700 points up the 612 × 792
    // page.
    int x = 72;
    int y = 700;
    QString text;
};

// A PDF of pages of placed lines, in 12-point Helvetica, written by hand (every offset computed).
inline QByteArray PdfOfLines(const QList<QList<PdfLine>> &pages, int font_size = 12)
{
    // The references here number objects by their place in the list, from 1: catalog 1, pages 2,
    // font 3, then page i at 4+2i with its contents at 5+2i. Two pages give Kids "4 0 R 6 0 R" and
    // contents 5 and 7.
    QList<QByteArray> objects;
    QByteArray kids;
    // No pages give an empty Kids array and Count 0.
    const int n = int(pages.size());
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    for (int i = 0; i < n; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < n; ++i) {
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents " +
            QByteArray::number(5 + 2 * i) + " 0 R >>");
        QByteArray stream;
        for (const PdfLine &line : pages[i]) {
            // toLatin1 turns characters outside Latin-1 into '?'.
            QByteArray text = line.text.toLatin1();
            // Backslashes are escaped first, so the backslashes added before parentheses are not
            // doubled.
            text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
            // Each line is its own text object. Tm places it absolutely at (x, y), and Tf sets the
            // size from font_size.
            stream += "BT /F1 " + QByteArray::number(font_size) + " Tf 1 0 0 1 " +
                      QByteArray::number(line.x) + ' ' + QByteArray::number(line.y) + " Tm (" + text +
                      ") Tj ET\n";
        }
        // Length counts only the stream's bytes. Each line ends in "\n", so "endstream" starts a
        // new line. A page with no lines gets Length 0.
        objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
                       "endstream");
    }
    return PdfFromObjects(objects);
}

// A PDF with one page per text, one line each at 18 points.
inline QByteArray Pdf(const QStringList &pages)
{
    // One line per page at the default position (72, 700), drawn at 18 points.
    QList<QList<PdfLine>> list;
    for (const QString &p : pages)
        list.append({PdfLine{72, 700, p}});
    return PdfOfLines(list, 18);
}

inline QByteArray Rtf(const QString &ascii_text)
{
    // The text goes in unescaped, so backslashes and braces in it are read as RTF markup.
    return "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard " + ascii_text.toLatin1() + "\\par}";
}

// The stored form (uncompressed) of an embedded document of the class holding the native bytes.
inline QByteArray StoredObject(const QString &progId, const QByteArray &native, const QString &file_name)
{
    // Builds the object from the native bytes, saves it as a compound file, and passes those bytes
    // to EncodeForm1.
    return EncodeForm1(xOleObject::CreateFromData(progId, native, file_name).SaveCompoundFile());
}

inline QByteArray ReadFile(const QString &path)
{
    // The open is not checked; a file that cannot be opened yields an empty array.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Every entry of a zip package by name (empty when the bytes are no consistent zip); order receives the
// names in the archive's order.
inline QMap<QString, QByteArray> Unzip(const QByteArray &zipBytes, QStringList *order = nullptr)
{
    QMap<QString, QByteArray> parts;
    zip_error_t error;
    zip_error_init(&error);
    // The source reads zipBytes in place without owning it. zipBytes outlives the archive, since
    // it is the parameter.
    zip_source_t *src = zip_source_buffer_create(zipBytes.constData(), zipBytes.size(), 0, &error);
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so damaged bytes fail
    // here and return the empty map.
    zip_t *za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    // A source that no archive has taken is still the caller's to free. After a successful open,
    // zip_close frees it.
    if (!za) {
        if (src)
            zip_source_free(src);
        return parts;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, i, 0, &st);
        // Sized from the entry's stat. It is left uninitialized because it is inserted only after
        // a read that fills it completely.
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(za, i, 0);
        // An entry that cannot be read in full is left out of the map, but its name is still
        // appended to order.
        if (f && zip_fread(f, data.data(), st.size) == zip_int64_t(st.size))
            parts.insert(QString::fromUtf8(st.name), data);
        if (f)
            zip_fclose(f);
        if (order)
            order->append(QString::fromUtf8(st.name));
    }
    // Closes the read-only archive and releases the buffer source with it.
    zip_close(za);
    return parts;
}

} // namespace fq_office
