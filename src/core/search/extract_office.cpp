// Text of OOXML and OpenDocument files, read directly from their zip packages with libzip and
// QXmlStreamReader: paragraphs one per line, spreadsheet cells of A1:Z500 one per line.
#include "core/search/text_extract.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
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

// A number written in a part ("1234.5", "1.0E-3") as every workbook format gives it; other text as it is.
QString WrittenNumberText(const QString &written)
{
    bool ok = false;
    const double v = written.trimmed().toDouble(&ok);
    return ok ? SheetNumberText(v) : written;
}

// A date and a time of day in ISO form: "2023-03-15", "10:30:00", "2023-03-15 10:30:00" (seconds < 0: no
// time; an invalid date: no date). The hours of a time alone may pass 24 (a duration).
QString SheetValueText(const QDate &date, qint64 seconds)
{
    QString out = date.isValid() ? date.toString(u"yyyy-MM-dd"_s) : QString();
    if (seconds >= 0) {
        if (!out.isEmpty())
            out += u' ';
        const QChar zero = u'0';
        out += u"%1:%2:%3"_s.arg(seconds / 3600, 2, 10, zero)
                   .arg(seconds / 60 % 60, 2, 10, zero)
                   .arg(seconds % 60, 2, 10, zero);
    }
    return out;
}

// "2023-03-15" or "2023-03-15T10:30:00.5" as SheetValueText writes it; other text as it is.
QString IsoDateTimeText(const QString &iso)
{
    const QString v = iso.trimmed();
    if (v.size() == 10) {
        const QDate d = QDate::fromString(v, Qt::ISODate);
        return d.isValid() ? SheetValueText(d, -1) : iso;
    }
    const QDateTime dt = QDateTime::fromString(v, Qt::ISODateWithMs);
    if (!dt.isValid())
        return iso;
    const qint64 seconds = std::min<qint64>(std::llround(dt.time().msecsSinceStartOfDay() / 1000.0), 86399);
    return SheetValueText(dt.date(), seconds);
}

// An ISO duration ("PT10H30M00S", "P1DT2H") as a time, hours counted on; other text as it is.
QString DurationText(const QString &duration)
{
    static const QRegularExpression re(
        uR"(^P(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+(?:[.,]\d*)?)S)?)?$)"_s);
    const QRegularExpressionMatch m = re.match(duration.trimmed());
    if (!m.hasMatch())
        return duration;
    const qint64 seconds = m.captured(1).toLongLong() * 86400 + m.captured(2).toLongLong() * 3600 +
                           m.captured(3).toLongLong() * 60 +
                           std::llround(QString(m.captured(4)).replace(u',', u'.').toDouble());
    return SheetValueText(QDate(), seconds);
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

struct Relationship
{
    QString id;
    QString type; // the last segment of the relationship type ("header", "notesSlide", ...)
    QString part; // the target's part name
};

// The relationships of a part (from "<folder>/_rels/<name>.rels"; "" for the package's own), their targets
// resolved against the part's folder.
QList<Relationship> ReadRelationships(const ZipPackage &zip, const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = part.left(slash + 1);
    const QString rels = folder + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
    QList<Relationship> out;
    QByteArray bytes;
    if (!zip.Read(rels, &bytes))
        return out;
    QXmlStreamReader failed;
    WalkXml(
        bytes,
        [&](QXmlStreamReader &x) {
            if (x.name() != "Relationship"_L1 || x.attributes().value("TargetMode"_L1) == "External"_L1)
                return;
            QString target = x.attributes().value("Target"_L1).toString();
            target = target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(folder + target);
            const QString type = x.attributes().value("Type"_L1).toString();
            out.append(
                {x.attributes().value("Id"_L1).toString(), type.mid(type.lastIndexOf(u'/') + 1), target});
        },
        [](QXmlStreamReader &) {}, [](QXmlStreamReader &) {}, &failed);
    return out;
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

// Paragraphs that may hold other paragraphs (a text box or a note anchored inside one): each paragraph is
// written as one line when it ends, and the paragraphs it held follow it on lines of their own, so that
// the words around the anchor stay together and no word runs into the box's first one.
class ParagraphLines
{
public:
    explicit ParagraphLines(QString *out) : out_(out) {}

    void Begin() { open_.push_back({}); }
    void End()
    {
        if (open_.empty())
            return;
        Paragraph p = std::move(open_.back());
        open_.pop_back();
        QString done = std::move(p.text) + u'\n' + p.held;
        if (open_.empty())
            *out_ += done;
        else
            open_.back().held += done;
    }
    bool Open() const { return !open_.empty(); }
    // Text of the innermost open paragraph (outside every paragraph: straight to the output).
    void Add(QStringView text)
    {
        if (open_.empty())
            *out_ += text;
        else
            open_.back().text += text;
    }
    void Add(QChar c) { Add(QStringView(&c, 1)); }

private:
    struct Paragraph
    {
        QString text;
        QString held; // finished paragraphs that were inside this one
    };
    std::vector<Paragraph> open_;
    QString *out_;
};

const auto kMarkupCompatibilityNs = "http://schemas.openxmlformats.org/markup-compatibility/2006"_L1;

// The text of WordprocessingML or DrawingML: runs of <t> inside paragraphs <p>, tabs and breaks. Of
// markup-compatibility alternatives only the first choice is read (the fallback repeats its text).
QString RunsText(const QByteArray &bytes, QXmlStreamReader *failed, bool *ok)
{
    QString out;
    ParagraphLines paras(&out);
    bool in_t = false;
    int fallback = 0;
    *ok = WalkXml(
        bytes,
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "Fallback"_L1 && x.namespaceUri() == kMarkupCompatibilityNs)
                ++fallback;
            if (fallback)
                return;
            if (n == "p"_L1)
                paras.Begin();
            else if (n == "t"_L1)
                in_t = true;
            else if (n == "tab"_L1)
                paras.Add(u'\t');
            else if (n == "br"_L1 || n == "cr"_L1)
                paras.Add(u'\n');
            else if (n == "noBreakHyphen"_L1)
                paras.Add(u'-');
        },
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "Fallback"_L1 && x.namespaceUri() == kMarkupCompatibilityNs) {
                --fallback;
                return;
            }
            if (fallback)
                return;
            if (n == "t"_L1)
                in_t = false;
            else if (n == "p"_L1)
                paras.End();
        },
        [&](QXmlStreamReader &x) {
            if (in_t && !fallback)
                paras.Add(x.text());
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

// The main part the package relationships name (officeDocument), else the conventional name.
QString MainPart(const ZipPackage &zip, const QString &conventional)
{
    for (const Relationship &r : ReadRelationships(zip, QString()))
        if (r.type == "officeDocument"_L1 && zip.Has(r.part))
            return r.part;
    return conventional;
}

// What a number format shows of a cell's value: the number, or a date, a time or both.
enum class xValueKind
{
    Number,
    Date,
    Time,
    DateTime,
};

struct xCellFormats
{
    QList<xValueKind> kinds; // by cell style index (the s attribute of a cell)
    bool date1904 = false;   // serial 0 is 1904-01-01 instead of 1899-12-30
};

// The kind of a number format code: the date and time letters outside quoted text, escapes and brackets
// (colours, conditions; an elapsed-time [h] counts as a time).
xValueKind FormatCodeKind(QStringView code)
{
    if (code.startsWith("General"_L1, Qt::CaseInsensitive))
        return xValueKind::Number;
    bool date = false, time = false, minutes_or_months = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i].toLower();
        if (c == u'"') {
            while (++i < code.size() && code[i] != u'"') {
            }
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QStringView inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1);
            if (!inside.isEmpty() && QStringLiteral("hms").contains(inside[0].toLower()))
                time = true;
            if (end < 0)
                break;
            i = end;
        } else if (c == u';') {
            break; // the first section decides
        } else if (c == u'd' || c == u'y') {
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        } else if (c == u'm') {
            minutes_or_months = true;
        }
    }
    // "m" means minutes beside hours or seconds, months otherwise.
    if (minutes_or_months && !time)
        date = true;
    if (date && time)
        return xValueKind::DateTime;
    return date ? xValueKind::Date : time ? xValueKind::Time : xValueKind::Number;
}

// The value kind of each cell style (cellXfs) of a workbook's styles part.
QList<xValueKind> CellStyleKinds(const QByteArray &bytes, QXmlStreamReader *failed, bool *ok)
{
    // The built-in formats that show dates or times.
    auto builtin = [](int id) {
        if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
            (id >= 50 && id <= 58))
            return xValueKind::Date;
        if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
            return xValueKind::Time;
        return id == 22 ? xValueKind::DateTime : xValueKind::Number;
    };
    QHash<int, xValueKind> custom;
    QList<xValueKind> kinds;
    bool in_cell_xfs = false;
    *ok = WalkXml(
        bytes,
        [&](QXmlStreamReader &x) {
            const auto n = x.name();
            if (n == "numFmt"_L1) {
                custom.insert(x.attributes().value("numFmtId"_L1).toInt(),
                              FormatCodeKind(x.attributes().value("formatCode"_L1)));
            } else if (n == "cellXfs"_L1) {
                in_cell_xfs = true;
            } else if (in_cell_xfs && n == "xf"_L1) {
                const int id = x.attributes().value("numFmtId"_L1).toInt();
                kinds.append(custom.contains(id) ? custom.value(id) : builtin(id));
            }
        },
        [&](QXmlStreamReader &x) {
            if (x.name() == "cellXfs"_L1)
                in_cell_xfs = false;
        },
        [](QXmlStreamReader &) {}, failed);
    return kinds;
}

bool UsesDate1904(const QByteArray &workbook)
{
    bool date1904 = false;
    QXmlStreamReader failed;
    WalkXml(
        workbook,
        [&](QXmlStreamReader &x) {
            if (x.name() == "workbookPr"_L1) {
                const auto v = x.attributes().value("date1904"_L1);
                date1904 = v == "1"_L1 || v == "true"_L1;
            }
        },
        [](QXmlStreamReader &) {}, [](QXmlStreamReader &) {}, &failed);
    return date1904;
}

// A serial date of a workbook ("45000.4375") as the text of its kind.
QString SerialText(const QString &value, xValueKind kind, bool date1904)
{
    bool ok = false;
    const double serial = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return WrittenNumberText(value);
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61 || days == 0)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days == 60)
        date = QDate(1900, 2, 28); // the day Lotus counted in for 1900, which has no 29 February
    else
        date = QDate(1899, 12, 31).addDays(days);
    return SheetValueText(kind == xValueKind::Time ? QDate() : date,
                          kind == xValueKind::Date ? -1 : int(seconds));
}

// The cells of one worksheet part inside A1:Z500. Cells without a reference follow the previous one.
SheetCells WorksheetCells(const QByteArray &bytes, const QStringList &shared, const xCellFormats &formats,
                          QXmlStreamReader *failed, bool *ok)
{
    SheetCells cells;
    int row = 0, col = 0;
    int style = 0;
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
                style = x.attributes().value("s"_L1).toInt();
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
                } else if (type == "d"_L1) {
                    text = IsoDateTimeText(value);
                } else if ((type.isEmpty() || type == "n"_L1) && !value.isEmpty()) {
                    const xValueKind kind = formats.kinds.value(style, xValueKind::Number);
                    text = kind == xValueKind::Number ? WrittenNumberText(value)
                                                      : SerialText(value, kind, formats.date1904);
                } else {
                    text = value; // a formula's text, an error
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
QStringList OrderedTargets(const ZipPackage &zip, const QString &main_part, const QString &element, bool *ok,
                           QXmlStreamReader *failed)
{
    QStringList parts;
    QByteArray bytes;
    *ok = zip.Read(main_part, &bytes);
    if (!*ok)
        return parts;
    QHash<QString, QString> targets;
    for (const Relationship &r : ReadRelationships(zip, main_part))
        targets.insert(r.id, r.part);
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

const auto kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0"_L1;

// The text of an OpenDocument text or presentation: paragraphs and headings one per line, with spaces,
// tabs and line breaks; what a paragraph holds (a note's body, a text box, a comment) follows it on lines
// of its own. Deleted changes and the numbers of notes are left out. With headers_only, only the text of
// the page styles' headers and footers counts (styles.xml).
class OdfDocumentText
{
public:
    OdfDocumentText(QString *out, bool headers_only) : paras_(out), headers_only_(headers_only) {}

    void Start(QXmlStreamReader &x)
    {
        const auto ns = x.namespaceUri();
        const auto n = x.name();
        if (IsHeaderOrFooter(ns, n))
            ++header_;
        if (ns == kTextNs && (n == "tracked-changes"_L1 || n == "note-citation"_L1))
            ++skip_;
        if (skip_ || (headers_only_ && !header_) || ns != kTextNs)
            return;
        if (n == "p"_L1 || n == "h"_L1) {
            paras_.Begin();
        } else if (n == "s"_L1) {
            const int c = x.attributes().value(kTextNs, "c"_L1).toInt();
            paras_.Add(QString(std::max(1, std::min(c, 10000)), u' '));
        } else if (n == "tab"_L1) {
            paras_.Add(u'\t');
        } else if (n == "line-break"_L1) {
            paras_.Add(u'\n');
        }
    }
    void End(QXmlStreamReader &x)
    {
        const auto ns = x.namespaceUri();
        const auto n = x.name();
        if (ns == kTextNs && (n == "tracked-changes"_L1 || n == "note-citation"_L1)) {
            --skip_;
        } else if (!skip_ && (!headers_only_ || header_) && ns == kTextNs && (n == "p"_L1 || n == "h"_L1)) {
            paras_.End();
        }
        if (IsHeaderOrFooter(ns, n))
            --header_;
    }
    void Chars(QXmlStreamReader &x)
    {
        if (!skip_ && paras_.Open())
            paras_.Add(x.text());
    }

private:
    static bool IsHeaderOrFooter(QStringView ns, QStringView n)
    {
        return ns == kStyleNs && (n.startsWith("header"_L1) || n.startsWith("footer"_L1)) &&
               !n.endsWith("-style"_L1);
    }

    ParagraphLines paras_;
    bool headers_only_;
    int skip_ = 0;   // depth inside an element whose text is not part of the content
    int header_ = 0; // depth inside a header or footer of a page style
};

// The text of a cell's typed value (number, date, time, truth value); empty for text cells.
QString OdsCellValue(const QXmlStreamAttributes &a)
{
    const auto type = a.value(kOfficeNs, "value-type"_L1);
    if (type == "float"_L1 || type == "percentage"_L1 || type == "currency"_L1)
        return WrittenNumberText(a.value(kOfficeNs, "value"_L1).toString());
    if (type == "date"_L1)
        return IsoDateTimeText(a.value(kOfficeNs, "date-value"_L1).toString());
    if (type == "time"_L1)
        return DurationText(a.value(kOfficeNs, "time-value"_L1).toString());
    if (type == "boolean"_L1)
        return a.value(kOfficeNs, "boolean-value"_L1) == "true"_L1 ? u"TRUE"_s : u"FALSE"_s;
    return {};
}

bool ReadOdfPart(const QByteArray &zip_bytes, const QString &part, QByteArray *content,
                 xExtractResult *failure)
{
    ZipPackage zip(zip_bytes);
    if (!zip.IsOpen()) {
        *failure = NotAPackage(u"OpenDocument file"_s);
        return false;
    }
    if (!zip.Read(part, content)) {
        *failure = MissingPart(part);
        return false;
    }
    return true;
}

bool ReadOdfContent(const QByteArray &zip_bytes, QByteArray *content, xExtractResult *failure)
{
    return ReadOdfPart(zip_bytes, u"content.xml"_s, content, failure);
}

} // namespace

QString SheetNumberText(double value)
{
    // Whole numbers as integers ("45000", not "45000.0" or "4.5e+04"), others with the 15 digits a
    // workbook keeps.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

xExtractResult ExtractDocxText(const QByteArray &bytes)
{
    ZipPackage zip(bytes);
    if (!zip.IsOpen())
        return NotAPackage(u"Word document"_s);
    const QString main = MainPart(zip, u"word/document.xml"_s);
    QByteArray xml_bytes;
    if (!zip.Read(main, &xml_bytes))
        return MissingPart(main);
    QXmlStreamReader failed;
    bool ok = false;
    QString text = RunsText(xml_bytes, &failed, &ok);
    if (!ok)
        return BadXml(main, failed);
    // What the pages show beside the body: headers and footers, then the notes and the comments, each
    // part read once however many sections refer to it.
    const QList<Relationship> rels = ReadRelationships(zip, main);
    QStringList seen;
    for (const char *type : {"header", "footer", "footnotes", "endnotes", "comments"}) {
        for (const Relationship &r : rels) {
            if (r.type != QLatin1StringView(type) || seen.contains(r.part) || !zip.Read(r.part, &xml_bytes))
                continue;
            seen.append(r.part);
            const QString part_text = RunsText(xml_bytes, &failed, &ok);
            if (!ok)
                return BadXml(r.part, failed);
            text += part_text;
        }
    }
    return xExtractResult::Text(std::move(text));
}

xExtractResult ExtractPptxText(const QByteArray &bytes)
{
    ZipPackage zip(bytes);
    if (!zip.IsOpen())
        return NotAPackage(u"presentation"_s);
    QXmlStreamReader failed;
    bool ok = false;
    const QString main = MainPart(zip, u"ppt/presentation.xml"_s);
    const QStringList slides = OrderedTargets(zip, main, u"sldId"_s, &ok, &failed);
    if (!ok)
        return failed.hasError() ? BadXml(main, failed) : MissingPart(main);
    // Each slide, then its speaker notes.
    QString text;
    for (const QString &slide : slides) {
        QStringList parts{slide};
        for (const Relationship &r : ReadRelationships(zip, slide))
            if (r.type == "notesSlide"_L1)
                parts.append(r.part);
        for (const QString &part : parts) {
            QByteArray xml_bytes;
            if (!zip.Read(part, &xml_bytes))
                return MissingPart(part);
            const QString part_text = RunsText(xml_bytes, &failed, &ok);
            if (!ok)
                return BadXml(part, failed);
            text += part_text;
        }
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
    const QString main = MainPart(zip, u"xl/workbook.xml"_s);
    QString shared_part = u"xl/sharedStrings.xml"_s, styles_part = u"xl/styles.xml"_s;
    for (const Relationship &r : ReadRelationships(zip, main)) {
        if (r.type == "sharedStrings"_L1)
            shared_part = r.part;
        else if (r.type == "styles"_L1)
            styles_part = r.part;
    }
    QStringList shared;
    QByteArray part_bytes;
    if (zip.Read(shared_part, &part_bytes)) {
        shared = SharedStrings(part_bytes, &failed, &ok);
        if (!ok)
            return BadXml(shared_part, failed);
    }
    xCellFormats formats;
    if (zip.Read(styles_part, &part_bytes)) {
        formats.kinds = CellStyleKinds(part_bytes, &failed, &ok);
        if (!ok)
            return BadXml(styles_part, failed);
    }
    const QStringList sheets = OrderedTargets(zip, main, u"sheet"_s, &ok, &failed);
    if (!ok)
        return failed.hasError() ? BadXml(main, failed) : MissingPart(main);
    if (zip.Read(main, &part_bytes))
        formats.date1904 = UsesDate1904(part_bytes);
    QStringList lines;
    for (const QString &sheet : sheets) {
        QByteArray xml_bytes;
        // A chart sheet or a missing part has no cells.
        if (!zip.Read(sheet, &xml_bytes))
            continue;
        const SheetCells cells = WorksheetCells(xml_bytes, shared, formats, &failed, &ok);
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
    QXmlStreamReader failed;
    {
        OdfDocumentText doc(&out, false);
        if (!WalkXml(
                content, [&](QXmlStreamReader &x) { doc.Start(x); }, [&](QXmlStreamReader &x) { doc.End(x); },
                [&](QXmlStreamReader &x) { doc.Chars(x); }, &failed))
            return BadXml(u"content.xml"_s, failed);
    }
    // The headers and footers of the page styles follow the body.
    QByteArray styles;
    if (ReadOdfPart(bytes, u"styles.xml"_s, &styles, &failure)) {
        OdfDocumentText headers(&out, true);
        if (!WalkXml(
                styles, [&](QXmlStreamReader &x) { headers.Start(x); },
                [&](QXmlStreamReader &x) { headers.End(x); }, [&](QXmlStreamReader &x) { headers.Chars(x); },
                &failed))
            return BadXml(u"styles.xml"_s, failed);
    }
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
    QString cell_text, cell_value;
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
                cell_value = OdsCellValue(x.attributes());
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
                // A number, date or time is its value, whatever the cell's format shows of it.
                if (!cell_value.isEmpty())
                    cell_text = cell_value;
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
