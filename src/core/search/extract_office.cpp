// Text of OOXML and OpenDocument files, read directly from their zip packages with libzip and
// QXmlStreamReader: paragraphs one per line, spreadsheet cells of A1:Z500 one per line.
#include "core/search/text_extract.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Parts larger than this are refused rather than read (a zip bomb would otherwise fill the memory).
constexpr zip_uint64_t kMaxPartBytes = 512ULL * 1024 * 1024;

class ZipPackage
{
public:
    explicit ZipPackage(const QByteArray &bytes) : bytes_(bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *src =
            zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
        if (src) {
            zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
            if (!zip_)
                zip_source_free(src);
        }
        zip_error_fini(&error);
    }
    ~ZipPackage()
    {
        if (zip_)
            zip_discard(zip_);
    }
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool IsOpen() const { return zip_ != nullptr; }
    bool Has(const QString &name) const
    {
        return zip_ && zip_name_locate(zip_, name.toUtf8().constData(), 0) >= 0;
    }
    // The part's bytes; false when it is missing, too large or unreadable.
    bool Read(const QString &name, QByteArray *out) const
    {
        if (!zip_)
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        const QByteArray utf8 = name.toUtf8();
        if (zip_stat(zip_, utf8.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kMaxPartBytes)
            return false;
        zip_file_t *f = zip_fopen(zip_, utf8.constData(), 0);
        if (!f)
            return false;
        out->resize(qsizetype(st.size));
        zip_int64_t total = 0;
        while (total < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(f, out->data() + total, st.size - zip_uint64_t(total));
            if (n <= 0)
                break;
            total += n;
        }
        zip_fclose(f);
        return total == zip_int64_t(st.size);
    }

private:
    QByteArray bytes_;
    zip_t *zip_ = nullptr;
};

xExtractResult NotAPackage(const QString &what)
{
    return xExtractResult::Failure(u"The %1 is not a readable zip package"_s.arg(what));
}

xExtractResult MissingPart(const QString &part)
{
    return xExtractResult::Failure(u"The package has no readable part %1"_s.arg(part));
}

xExtractResult BadXml(const QString &part, const QXmlStreamReader &xml)
{
    return xExtractResult::Failure(u"The part %1 is not well-formed XML: %2"_s.arg(part, xml.errorString()));
}

// Cell text: line breaks inside a cell would look like a cell boundary, so they become carriage returns.
QString CellLine(QString text)
{
    text.replace(u"\r\n"_s, u"\r"_s);
    text.replace(u'\n', u'\r');
    return text;
}

// Cells kept per sheet in row, column order.
using SheetCells = std::map<std::pair<int, int>, QString>;

void AppendSheet(QStringList &lines, const SheetCells &cells)
{
    for (const auto &[pos, text] : cells)
        if (!text.isEmpty())
            lines.append(CellLine(text));
}

// "B12" -> column 2, row 12 (both from 1); false for anything else.
bool ParseCellRef(QStringView ref, int *col, int *row)
{
    int c = 0, r = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > 100000)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit())
            return false;
        r = r * 10 + ref[i].digitValue();
        if (r > 10000000)
            return false;
    }
    *col = c;
    *row = r;
    return r > 0;
}

bool InSearchArea(int col, int row)
{
    return col >= 1 && col <= kSheetColumns && row >= 1 && row <= kSheetRows;
}

template <class OnStart, class OnEnd, class OnChars>
bool WalkXml(const QByteArray &bytes, OnStart &&on_start, OnEnd &&on_end, OnChars &&on_chars,
             QXmlStreamReader *failed);

// Relationship targets of a part: id -> part name, resolved against base ("xl/").
QHash<QString, QString> ReadRelationships(const ZipPackage &zip, const QString &rels, const QString &base)
{
    QHash<QString, QString> targets;
    QByteArray bytes;
    if (!zip.Read(rels, &bytes))
        return targets;
    QXmlStreamReader failed;
    WalkXml(
        bytes,
        [&](QXmlStreamReader &x) {
            if (x.name() != "Relationship"_L1)
                return;
            QString target = x.attributes().value("Target"_L1).toString();
            if (target.startsWith(u'/'))
                target.remove(0, 1);
            else
                target.prepend(base);
            targets.insert(x.attributes().value("Id"_L1).toString(), target);
        },
        [](QXmlStreamReader &) {}, [](QXmlStreamReader &) {}, &failed);
    return targets;
}

// Walks every element and text of a part; false (the error in *failed) when it is not well-formed.
template <class OnStart, class OnEnd, class OnChars>
bool WalkXml(const QByteArray &bytes, OnStart &&on_start, OnEnd &&on_end, OnChars &&on_chars,
             QXmlStreamReader *failed)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            on_start(xml);
            break;
        case QXmlStreamReader::EndElement:
            on_end(xml);
            break;
        case QXmlStreamReader::Characters:
            on_chars(xml);
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        failed->raiseError(xml.errorString());
        return false;
    }
    return true;
}

// The text of WordprocessingML or DrawingML: runs of <t> inside paragraphs <p>, tabs and breaks.
QString RunsText(const QByteArray &bytes, QXmlStreamReader *failed, bool *ok)
{
    QString out;
    bool in_t = false;
    *ok = WalkXml(
        bytes,
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "t"_L1)
                in_t = true;
            else if (n == "tab"_L1)
                out += u'\t';
            else if (n == "br"_L1 || n == "cr"_L1)
                out += u'\n';
        },
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "t"_L1)
                in_t = false;
            else if (n == "p"_L1)
                out += u'\n';
        },
        [&](QXmlStreamReader &x) {
            if (in_t)
                out += x.text();
        },
        failed);
    return out;
}

// Shared strings of a workbook: each <si>, its <t> texts joined (rich text runs included, phonetic
// runs <rPh> left out).
QStringList SharedStrings(const QByteArray &bytes, QXmlStreamReader *failed, bool *ok)
{
    QStringList strings;
    QString cur;
    bool in_t = false;
    int rph = 0;
    *ok = WalkXml(
        bytes,
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "si"_L1)
                cur.clear();
            else if (n == "t"_L1)
                in_t = true;
            else if (n == "rPh"_L1)
                ++rph;
        },
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "si"_L1)
                strings.append(cur);
            else if (n == "t"_L1)
                in_t = false;
            else if (n == "rPh"_L1)
                --rph;
        },
        [&](QXmlStreamReader &x) {
            if (in_t && rph == 0)
                cur += x.text();
        },
        failed);
    return strings;
}

// The cells of one worksheet part inside A1:Z500. Cells without a reference follow the previous one.
SheetCells WorksheetCells(const QByteArray &bytes, const QStringList &shared, QXmlStreamReader *failed,
                          bool *ok)
{
    SheetCells cells;
    int row = 0, col = 0;
    QString type, value, inline_text;
    bool in_v = false, in_t = false, in_cell = false;
    *ok = WalkXml(
        bytes,
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "row"_L1) {
                bool num = false;
                const int r = x.attributes().value("r"_L1).toInt(&num);
                row = num ? r : row + 1;
                col = 0;
            } else if (n == "c"_L1) {
                in_cell = true;
                type = x.attributes().value("t"_L1).toString();
                value.clear();
                inline_text.clear();
                int c = 0, r = 0;
                if (ParseCellRef(x.attributes().value("r"_L1), &c, &r)) {
                    col = c;
                    row = r;
                } else {
                    ++col;
                }
            } else if (in_cell && n == "v"_L1) {
                in_v = true;
            } else if (in_cell && n == "t"_L1) {
                in_t = true;
            }
        },
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "v"_L1) {
                in_v = false;
            } else if (n == "t"_L1) {
                in_t = false;
            } else if (n == "c"_L1) {
                in_cell = false;
                if (!InSearchArea(col, row))
                    return;
                QString text;
                if (type == "s"_L1) {
                    bool num = false;
                    const int i = value.trimmed().toInt(&num);
                    if (num && i >= 0 && i < shared.size())
                        text = shared.at(i);
                } else if (type == "inlineStr"_L1) {
                    text = inline_text;
                } else if (type == "b"_L1) {
                    text = value.trimmed() == "1"_L1 ? u"TRUE"_s : u"FALSE"_s;
                } else {
                    text = value;
                }
                if (!text.isEmpty())
                    cells[{row, col}] = text;
            }
        },
        [&](QXmlStreamReader &x) {
            if (in_v)
                value += x.text();
            else if (in_t)
                inline_text += x.text();
        },
        failed);
    return cells;
}

// The ordered parts of a presentation's slides, or of a workbook's sheets, from the main part's list.
QStringList OrderedTargets(const ZipPackage &zip, const QString &main_part, const QString &rels,
                           const QString &base, const QString &element, bool *ok, QXmlStreamReader *failed)
{
    QStringList parts;
    QByteArray bytes;
    *ok = zip.Read(main_part, &bytes);
    if (!*ok)
        return parts;
    const QHash<QString, QString> targets = ReadRelationships(zip, rels, base);
    *ok = WalkXml(
        bytes,
        [&](QXmlStreamReader &x) {
            if (x.name() != element)
                return;
            for (const QXmlStreamAttribute &a : x.attributes()) {
                if (a.name() == "id"_L1 && !a.namespaceUri().isEmpty()) {
                    const QString part = targets.value(a.value().toString());
                    if (!part.isEmpty())
                        parts.append(part);
                }
            }
        },
        [](QXmlStreamReader &) {}, [](QXmlStreamReader &) {}, failed);
    return parts;
}

// --- OpenDocument ----------------------------------------------------------------------------------------

const auto kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"_L1;
const auto kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"_L1;
const auto kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"_L1;

// Text inside a paragraph element: spaces (text:s), tabs, line breaks; notes' and annotations' bodies
// are left out, as are deleted changes.
struct OdfTextState
{
    int skip = 0; // depth inside an element whose text is not part of the content
    int para = 0; // depth inside text:p / text:h
    QString *out = nullptr;

    void Start(QXmlStreamReader &x)
    {
        const auto ns = x.namespaceUri();
        const auto n = x.name();
        if ((ns == kOfficeNs && n == "annotation"_L1) ||
            (ns == kTextNs && (n == "tracked-changes"_L1 || n == "note-citation"_L1))) {
            ++skip;
            return;
        }
        if (skip)
            return;
        if (ns == kTextNs) {
            if (n == "p"_L1 || n == "h"_L1) {
                ++para;
            } else if (n == "s"_L1) {
                const int c = x.attributes().value(kTextNs, "c"_L1).toInt();
                *out += QString(std::max(1, std::min(c, 10000)), u' ');
            } else if (n == "tab"_L1) {
                *out += u'\t';
            } else if (n == "line-break"_L1) {
                *out += u'\n';
            }
        }
    }
    // True when a paragraph ended.
    bool End(QXmlStreamReader &x)
    {
        const auto ns = x.namespaceUri();
        const auto n = x.name();
        if ((ns == kOfficeNs && n == "annotation"_L1) ||
            (ns == kTextNs && (n == "tracked-changes"_L1 || n == "note-citation"_L1))) {
            --skip;
            return false;
        }
        if (!skip && ns == kTextNs && (n == "p"_L1 || n == "h"_L1)) {
            --para;
            return true;
        }
        return false;
    }
    void Chars(QXmlStreamReader &x)
    {
        if (!skip && para > 0)
            *out += x.text();
    }
};

bool ReadOdfContent(const QByteArray &zip_bytes, QByteArray *content, xExtractResult *failure)
{
    ZipPackage zip(zip_bytes);
    if (!zip.IsOpen()) {
        *failure = NotAPackage(u"OpenDocument file"_s);
        return false;
    }
    if (!zip.Read(u"content.xml"_s, content)) {
        *failure = MissingPart(u"content.xml"_s);
        return false;
    }
    return true;
}

} // namespace

xExtractResult ExtractDocxText(const QByteArray &bytes)
{
    ZipPackage zip(bytes);
    if (!zip.IsOpen())
        return NotAPackage(u"Word document"_s);
    // The main document part is named by the package relationships; "word/document.xml" by convention.
    QString part = u"word/document.xml"_s;
    const QHash<QString, QString> rels = ReadRelationships(zip, u"_rels/.rels"_s, QString());
    for (const QString &target : rels)
        if (target.endsWith(u".xml"_s) && target.startsWith(u"word/"_s))
            part = target;
    QByteArray xml_bytes;
    if (!zip.Read(part, &xml_bytes))
        return MissingPart(part);
    QXmlStreamReader failed;
    bool ok = false;
    QString text = RunsText(xml_bytes, &failed, &ok);
    if (!ok)
        return BadXml(part, failed);
    return xExtractResult::Text(std::move(text));
}

xExtractResult ExtractPptxText(const QByteArray &bytes)
{
    ZipPackage zip(bytes);
    if (!zip.IsOpen())
        return NotAPackage(u"presentation"_s);
    QXmlStreamReader failed;
    bool ok = false;
    const QStringList slides =
        OrderedTargets(zip, u"ppt/presentation.xml"_s, u"ppt/_rels/presentation.xml.rels"_s, u"ppt/"_s,
                       u"sldId"_s, &ok, &failed);
    if (!ok)
        return failed.hasError() ? BadXml(u"ppt/presentation.xml"_s, failed)
                                 : MissingPart(u"ppt/presentation.xml"_s);
    QString text;
    for (const QString &slide : slides) {
        QByteArray xml_bytes;
        if (!zip.Read(slide, &xml_bytes))
            return MissingPart(slide);
        const QString slide_text = RunsText(xml_bytes, &failed, &ok);
        if (!ok)
            return BadXml(slide, failed);
        text += slide_text;
    }
    return xExtractResult::Text(std::move(text));
}

xExtractResult ExtractXlsxCells(const QByteArray &bytes)
{
    ZipPackage zip(bytes);
    if (!zip.IsOpen())
        return NotAPackage(u"workbook"_s);
    QXmlStreamReader failed;
    bool ok = true;
    QStringList shared;
    QByteArray sst;
    if (zip.Read(u"xl/sharedStrings.xml"_s, &sst)) {
        shared = SharedStrings(sst, &failed, &ok);
        if (!ok)
            return BadXml(u"xl/sharedStrings.xml"_s, failed);
    }
    const QStringList sheets = OrderedTargets(zip, u"xl/workbook.xml"_s, u"xl/_rels/workbook.xml.rels"_s,
                                              u"xl/"_s, u"sheet"_s, &ok, &failed);
    if (!ok)
        return failed.hasError() ? BadXml(u"xl/workbook.xml"_s, failed) : MissingPart(u"xl/workbook.xml"_s);
    QStringList lines;
    for (const QString &sheet : sheets) {
        QByteArray xml_bytes;
        // A chart sheet or a missing part has no cells.
        if (!zip.Read(sheet, &xml_bytes))
            continue;
        const SheetCells cells = WorksheetCells(xml_bytes, shared, &failed, &ok);
        if (!ok)
            return BadXml(sheet, failed);
        AppendSheet(lines, cells);
    }
    return xExtractResult::Text(lines.join(u'\n'));
}

xExtractResult ExtractOdfText(const QByteArray &bytes)
{
    QByteArray content;
    xExtractResult failure;
    if (!ReadOdfContent(bytes, &content, &failure))
        return failure;
    QString out;
    OdfTextState st;
    st.out = &out;
    QXmlStreamReader failed;
    const bool ok = WalkXml(
        content, [&](QXmlStreamReader &x) { st.Start(x); },
        [&](QXmlStreamReader &x) {
            if (st.End(x) && st.para == 0)
                out += u'\n';
        },
        [&](QXmlStreamReader &x) { st.Chars(x); }, &failed);
    if (!ok)
        return BadXml(u"content.xml"_s, failed);
    return xExtractResult::Text(std::move(out));
}

xExtractResult ExtractOdsCells(const QByteArray &bytes)
{
    QByteArray content;
    xExtractResult failure;
    if (!ReadOdfContent(bytes, &content, &failure))
        return failure;
    QStringList lines;
    SheetCells cells;
    int table_depth = 0;
    int row = 0, col = 0; // last row and column used (from 1)
    int row_repeat = 1, col_repeat = 1;
    bool in_cell = false;
    int paragraphs = 0;
    QString cell_text;
    OdfTextState st;
    st.out = &cell_text;
    std::map<int, QString> row_cells; // the current row's cells by column
    QXmlStreamReader failed;
    const bool ok = WalkXml(
        content,
        [&](QXmlStreamReader &x) {
            const auto ns = x.namespaceUri();
            const auto n = x.name();
            if (ns == kTableNs && n == "table"_L1) {
                if (++table_depth == 1) {
                    cells.clear();
                    row = 0;
                }
                return;
            }
            if (table_depth != 1)
                return;
            if (ns == kTableNs && n == "table-row"_L1) {
                const int r = x.attributes().value(kTableNs, "number-rows-repeated"_L1).toInt();
                row_repeat = std::max(1, r);
                col = 0;
                row_cells.clear();
            } else if (ns == kTableNs && (n == "table-cell"_L1 || n == "covered-table-cell"_L1)) {
                const int c = x.attributes().value(kTableNs, "number-columns-repeated"_L1).toInt();
                col_repeat = std::max(1, c);
                in_cell = true;
                paragraphs = 0;
                cell_text.clear();
            } else if (in_cell) {
                if (ns == kTextNs && (n == "p"_L1 || n == "h"_L1) && st.skip == 0 && paragraphs++ > 0)
                    cell_text += u'\n';
                st.Start(x);
            }
        },
        [&](QXmlStreamReader &x) {
            const auto ns = x.namespaceUri();
            const auto n = x.name();
            if (ns == kTableNs && n == "table"_L1) {
                if (--table_depth == 0)
                    AppendSheet(lines, cells);
                return;
            }
            if (table_depth != 1)
                return;
            if (ns == kTableNs && (n == "table-cell"_L1 || n == "covered-table-cell"_L1)) {
                in_cell = false;
                // Repeated cells all hold the same content; only those inside the area count.
                if (!cell_text.isEmpty())
                    for (int i = 1; i <= col_repeat && col + i <= kSheetColumns; ++i)
                        row_cells[col + i] = cell_text;
                col = int(std::min<qint64>(qint64(col) + col_repeat, 1 << 20));
            } else if (ns == kTableNs && n == "table-row"_L1) {
                for (int i = 1; i <= row_repeat && row + i <= kSheetRows; ++i)
                    for (const auto &[c, text] : row_cells)
                        cells[{row + i, c}] = text;
                row = int(std::min<qint64>(qint64(row) + row_repeat, 1 << 24));
            } else if (in_cell) {
                st.End(x);
            }
        },
        [&](QXmlStreamReader &x) {
            if (in_cell)
                st.Chars(x);
        },
        &failed);
    if (!ok)
        return BadXml(u"content.xml"_s, failed);
    return xExtractResult::Text(lines.join(u'\n'));
}
