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
    QTemporaryFile tmp;
    tmp.open();
    const QByteArray path = tmp.fileName().toUtf8();
    int err = 0;
    zip_t *z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto &[name, bytes] : parts) {
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_OVERWRITE);
        if (name == QLatin1String("mimetype"))
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    zip_close(z);
    QFile f(tmp.fileName());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline QByteArray Esc(const QString &s)
{
    return s.toHtmlEscaped().toUtf8();
}

inline QByteArray Docx(const QStringList &paragraphs)
{
    QByteArray body;
    for (const QString &p : paragraphs)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + Esc(p) + "</w:t></w:r></w:p>";
    return Zip(
        {{QStringLiteral("[Content_Types].xml"), "<Types/>"},
         {QStringLiteral("_rels/.rels"),
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Target=\"word/document.xml\"/></Relationships>"},
         {QStringLiteral("word/document.xml"),
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
              body + "</w:body></w:document>"}});
}

// Cells by sheet: each sheet a list of (reference "B2", text); texts go to the shared strings.
inline QByteArray Xlsx(const QList<QList<std::pair<QString, QString>>> &sheets)
{
    QByteArray sst, wb, rels;
    int n = 0;
    Parts parts{{QStringLiteral("[Content_Types].xml"), "<Types/>"}};
    for (int s = 0; s < sheets.size(); ++s) {
        QByteArray cells;
        for (const auto &[ref, text] : sheets[s]) {
            cells +=
                "<row><c r=\"" + ref.toUtf8() + "\" t=\"s\"><v>" + QByteArray::number(n++) + "</v></c></row>";
            sst += "<si><t>" + Esc(text) + "</t></si>";
        }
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
    parts.append(
        {QStringLiteral("xl/_rels/workbook.xml.rels"), "<Relationships>" + rels + "</Relationships>"});
    parts.append({QStringLiteral("xl/sharedStrings.xml"), "<sst>" + sst + "</sst>"});
    return Zip(parts);
}

inline QByteArray Pptx(const QStringList &slides)
{
    QByteArray ids, rels;
    Parts parts{{QStringLiteral("[Content_Types].xml"), "<Types/>"}};
    for (int i = 0; i < slides.size(); ++i) {
        const QByteArray id = "rId" + QByteArray::number(i + 1);
        ids += "<p:sldId id=\"" + QByteArray::number(256 + i) + "\" r:id=\"" + id + "\"/>";
        rels +=
            "<Relationship Id=\"" + id + "\" Target=\"slides/slide" + QByteArray::number(i + 1) + ".xml\"/>";
        parts.append({QStringLiteral("ppt/slides/slide%1.xml").arg(i + 1),
                      "<p:sld xmlns:p=\"p\" xmlns:a=\"a\"><a:p><a:r><a:t>" + Esc(slides[i]) +
                          "</a:t></a:r></a:p></p:sld>"});
    }
    parts.append(
        {QStringLiteral("ppt/presentation.xml"),
         "<p:presentation xmlns:p=\"p\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><p:sldIdLst>" +
             ids + "</p:sldIdLst></p:presentation>"});
    parts.append(
        {QStringLiteral("ppt/_rels/presentation.xml.rels"), "<Relationships>" + rels + "</Relationships>"});
    return Zip(parts);
}

inline QByteArray Odf(const QByteArray &mimetype, const QByteArray &body)
{
    return Zip({{QStringLiteral("mimetype"), mimetype},
                {QStringLiteral("content.xml"),
                 "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                 "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body>" +
                     body + "</office:body></office:document-content>"}});
}

inline QByteArray Odt(const QStringList &paragraphs)
{
    QByteArray body;
    for (const QString &p : paragraphs)
        body += "<text:p>" + Esc(p) + "</text:p>";
    return Odf("application/vnd.oasis.opendocument.text", "<office:text>" + body + "</office:text>");
}

inline QByteArray Odp(const QStringList &paragraphs)
{
    QByteArray body;
    for (const QString &p : paragraphs)
        body += "<draw:page xmlns:draw=\"d\"><text:p>" + Esc(p) + "</text:p></draw:page>";
    return Odf("application/vnd.oasis.opendocument.presentation",
               "<office:presentation>" + body + "</office:presentation>");
}

// A sheet of an .ods given as raw table rows.
inline QByteArray Ods(const QList<QByteArray> &tables)
{
    QByteArray body;
    for (const QByteArray &t : tables)
        body += "<table:table>" + t + "</table:table>";
    return Odf("application/vnd.oasis.opendocument.spreadsheet",
               "<office:spreadsheet>" + body + "</office:spreadsheet>");
}

inline QByteArray OdsCell(const QString &text, int repeat = 1)
{
    QByteArray c = "<table:table-cell";
    if (repeat > 1)
        c += " table:number-columns-repeated=\"" + QByteArray::number(repeat) + "\"";
    if (text.isEmpty())
        return c + "/>";
    return c + "><text:p>" + Esc(text) + "</text:p></table:table-cell>";
}

inline QByteArray OdsRow(const QByteArray &cells, int repeat = 1)
{
    QByteArray r = "<table:table-row";
    if (repeat > 1)
        r += " table:number-rows-repeated=\"" + QByteArray::number(repeat) + "\"";
    return r + ">" + cells + "</table:table-row>";
}

// A PDF with one page per text, in Helvetica, written by hand (every offset computed).
inline QByteArray Pdf(const QStringList &pages)
{
    QList<QByteArray> objects;
    QByteArray kids;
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
        const QByteArray stream = "BT /F1 18 Tf 72 700 Td (" + pages[i].toLatin1() + ") Tj ET";
        objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream +
                       "\nendstream");
    }
    return PdfFromObjects(objects);
}

inline QByteArray Rtf(const QString &ascii_text)
{
    return "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard " + ascii_text.toLatin1() + "\\par}";
}

// The stored form (uncompressed) of an embedded document of the class holding the native bytes.
inline QByteArray StoredObject(const QString &progId, const QByteArray &native, const QString &file_name)
{
    return EncodeForm1(xOleObject::CreateFromData(progId, native, file_name).SaveCompoundFile());
}

inline QByteArray ReadFile(const QString &path)
{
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
    zip_source_t *src = zip_source_buffer_create(zipBytes.constData(), zipBytes.size(), 0, &error);
    zip_t *za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!za) {
        if (src)
            zip_source_free(src);
        return parts;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, i, 0, &st);
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(za, i, 0);
        if (f && zip_fread(f, data.data(), st.size) == zip_int64_t(st.size))
            parts.insert(QString::fromUtf8(st.name), data);
        if (f)
            zip_fclose(f);
        if (order)
            order->append(QString::fromUtf8(st.name));
    }
    zip_close(za);
    return parts;
}

} // namespace fq_office
