// Text of PDFs (Poppler), .xls (libfreexl), .doc (antiword), plain text files and, for what the readers
// cannot read, LibreOffice headless; and the dispatcher from a stored content to the right reader.
#include "core/search/text_extract.h"
#include "core/store/office_convert.h"

#include "core/shell/errors.h"
#include "core/store/compression.h"
#include "core/store/ole_object.h"
#include "core/store/pdf_document.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

#include <freexl.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <sys/resource.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Output beyond this from one program run is not read (the text of one document is never that long).
constexpr qint64 kMaxToolOutput = 256LL * 1024 * 1024;

struct ToolRun
{
    bool started = false;
    bool timed_out = false;
    bool crashed = false;
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program without a shell, its standard input empty, within an address-space limit and a time
// limit (wall clock, and the same in processor seconds).
ToolRun RunTool(const QString &program, const QStringList &args, qint64 memory_bytes, int seconds,
                const QString &work_dir = {})
{
    ToolRun run;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    if (!work_dir.isEmpty())
        p.setWorkingDirectory(work_dir);
    // Both limits come from the caller: memory_bytes caps the child's address space, and seconds
    // serves as both the wall-clock deadline below and the processor-time limit.
    const rlim_t mem = rlim_t(memory_bytes);
    const rlim_t cpu = rlim_t(seconds);
    // The modifier runs in the child after fork and before exec, so the limits bind only the tool.
    // At the processor soft limit the child gets SIGXCPU, and at the hard limit one second later
    // it gets SIGKILL. A failing setrlimit is ignored.
    p.setChildProcessModifier([mem, cpu] {
        struct rlimit as_limit = {mem, mem};
        setrlimit(RLIMIT_AS, &as_limit);
        struct rlimit cpu_limit = {cpu, cpu + 1};
        setrlimit(RLIMIT_CPU, &cpu_limit);
    });
    p.start();
    // If the program does not start within 10 s, started stays false and every other field keeps
    // its default.
    if (!p.waitForStarted(10000))
        return run;
    run.started = true;
    // The deadline is counted from the moment the program has started, not from the call.
    QDeadlineTimer deadline{std::chrono::seconds(seconds)};
    // The loop polls in steps of up to 200 ms and drains standard output as it comes, so the child
    // is not left blocked on a full pipe.
    while (p.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            run.timed_out = true;
            p.kill();
            p.waitForFinished(5000);
            break;
        }
        p.waitForReadyRead(200);
        run.out += p.readAllStandardOutput();
        // Output is checked after each append, so it can go beyond the cap by one read. A run
        // stopped here is not marked timed_out.
        if (run.out.size() > kMaxToolOutput) {
            p.kill();
            p.waitForFinished(5000);
            break;
        }
    }
    run.out += p.readAllStandardOutput();
    // Standard error is read only once the program has ended, and just its first 2000 bytes are
    // kept.
    run.err = p.readAllStandardError().left(2000);
    // A kill on timeout also ends as a crash exit, so the !timed_out test keeps the two cases
    // apart for ToolProblem.
    run.crashed = p.exitStatus() == QProcess::CrashExit && !run.timed_out;
    run.exit_code = p.exitCode();
    return run;
}

// Picks the first condition that applies, in this order: not started, timed out, crashed, then the
// stderr text (whitespace collapsed, first 200 characters). The exit status is reported only when
// stderr is empty. For example, antiword exiting with 1 and no stderr gives "antiword failed (exit
// status 1)".
QString ToolProblem(const QString &tool, const ToolRun &run, int seconds)
{
    if (!run.started)
        return u"%1 could not be started"_s.arg(tool);
    if (run.timed_out)
        return u"%1 took longer than %2 s"_s.arg(tool).arg(seconds);
    if (run.crashed)
        return u"%1 ended abnormally"_s.arg(tool);
    const QString msg = QString::fromLocal8Bit(run.err).simplified();
    return msg.isEmpty() ? u"%1 failed (exit status %2)"_s.arg(tool).arg(run.exit_code)
                         : u"%1 failed: %2"_s.arg(tool, msg.left(200));
}

// UTF-8 in which a character beyond the BMP may be written as its two UTF-16 halves, three bytes each
// (CESU-8, as antiword writes them): such pairs become the character's four-byte form.
QByteArray JoinSurrogatePairs(const QByteArray &bytes)
{
    // A half is ED A0..AF xx (high) or ED B0..BF xx (low).
    if (!bytes.contains('\xED'))
        return bytes;
    // Worked example: U+1F600 is written as ED A0 BD ED B8 80. The halves rebuild to D83D and
    // DE00. Then cp = 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written out as F0 9F 98
    // 80.
    QByteArray out;
    out.reserve(bytes.size());
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        // The test i + 5 < n makes sure all six bytes exist. A lone half, or a pair in the wrong
        // order, does not match and is copied byte by byte.
        if (i + 5 < n && b[i] == 0xED && (b[i + 1] & 0xF0) == 0xA0 && (b[i + 2] & 0xC0) == 0x80 &&
            b[i + 3] == 0xED && (b[i + 4] & 0xF0) == 0xB0 && (b[i + 5] & 0xC0) == 0x80) {
            // The lead byte ED supplies the top nibble D. The other two bytes give six bits each,
            // so A0 BD becomes 0xD000 | 0x800 | 0x3D = 0xD83D.
            const char32_t high = 0xD000 | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F);
            const char32_t low = 0xD000 | ((b[i + 4] & 0x3F) << 6) | (b[i + 5] & 0x3F);
            const char32_t cp = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
            i += 6;
        } else {
            out += char(b[i++]);
        }
    }
    return out;
}

// Drops a leading UTF-8 byte order mark, joins CESU-8 pairs, and only then decodes. In that order
// the four-byte forms reach the decoder whole.
QString DecodeUtf8Text(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text = QString::fromUtf8(JoinSurrogatePairs(bytes));
    // Stored text never carries NUL characters (some engines refuse them in text columns).
    text.remove(QChar(0));
    return text;
}

// Searches the executable path and returns an empty string when the program is not found. Callers
// treat empty as "not installed".
QString FindProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// --- CSV of LibreOffice's spreadsheet export -------------------------------------------------------------

// The rows of one CSV text (comma, double quotes), each a list of fields.
QList<QStringList> ParseCsv(const QString &csv)
{
    // A quote opens a quoted run wherever it appears in a field. Inside quotes a doubled quote is
    // one literal quote, and commas and line breaks are kept as text. CR LF ends a row once.
    // Example: the input a,"b""c" CR LF x gives the rows [a, b"c] and [x]. An empty line gives a
    // row with one empty field.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // any records whether the current row has seen a quote, comma or character since the last line
    // end. It decides whether a final row without a line break is kept.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < csv.size() && csv.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < csv.size() && csv.at(i + 1) == u'\n')
                ++i;
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // A text ending in a line break adds no empty last row. A trailing "a," still gives [a, ""],
    // because the comma set any.
    if (any || !field.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// Only the first kSheetRows rows and kSheetColumns fields of each row are read, and empty cells
// are skipped. Each remaining cell becomes one entry. Its own line breaks turn into CR, so after
// joining with '\n' each line is exactly one cell; for example, x CR LF y becomes x CR y.
void AppendCsvCells(QStringList &lines, const QString &csv)
{
    const QList<QStringList> rows = ParseCsv(csv);
    for (int r = 0; r < rows.size() && r < kSheetRows; ++r) {
        const QStringList &fields = rows.at(r);
        for (int c = 0; c < fields.size() && c < kSheetColumns; ++c) {
            QString text = fields.at(c);
            if (text.isEmpty())
                continue;
            text.replace(u"\r\n"_s, u"\r"_s);
            text.replace(u'\n', u'\r');
            lines.append(text);
        }
    }
}

// --- Format of a native file ------------------------------------------------------------------------------

enum class NativeFormat
{
    Unknown,
    Pdf,
    Docx,
    Xlsx,
    Pptx,
    Odt,
    Ods,
    Odp,
    Compound, // .doc / .xls / .ppt
    Rtf,
};

// The value is read at offset 38 because the 30-byte fixed local header is followed by the 8-byte
// name. The 80 bytes taken cover the longest type compared.
NativeFormat SniffZip(const QByteArray &bytes)
{
    // The OpenDocument "mimetype" entry is stored first and uncompressed, so its value is readable at a
    // fixed place; OOXML is told by its main parts' names, which appear in the local headers.
    if (bytes.mid(30, 8) == "mimetype") {
        const QByteArray head = bytes.mid(38, 80);
        if (head.startsWith("application/vnd.oasis.opendocument.text"))
            return NativeFormat::Odt;
        if (head.startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            return NativeFormat::Ods;
        if (head.startsWith("application/vnd.oasis.opendocument.presentation"))
            return NativeFormat::Odp;
    }
    // These tests scan the whole archive, compressed data included, and the first match wins in
    // the order Docx, Xlsx, Pptx.
    if (bytes.contains("word/"))
        return NativeFormat::Docx;
    if (bytes.contains("xl/"))
        return NativeFormat::Xlsx;
    if (bytes.contains("ppt/"))
        return NativeFormat::Pptx;
    return NativeFormat::Unknown;
}

// The extension is consulted only for ZIP archives, where a known OOXML or OpenDocument extension
// is trusted over the contents. The map keys are lower case, so ext must be too. The PDF marker
// may sit anywhere in the first 1024 bytes rather than only at offset 0.
NativeFormat SniffFormat(const QByteArray &bytes, const QString &ext)
{
    if (bytes.left(1024).contains("%PDF-"))
        return NativeFormat::Pdf;
    if (bytes.startsWith("PK\x03\x04")) {
        static const std::map<QString, NativeFormat> by_ext = {
            {u"docx"_s, NativeFormat::Docx}, {u"xlsx"_s, NativeFormat::Xlsx}, {u"pptx"_s, NativeFormat::Pptx},
            {u"odt"_s, NativeFormat::Odt},   {u"ods"_s, NativeFormat::Ods},   {u"odp"_s, NativeFormat::Odp}};
        const auto it = by_ext.find(ext);
        return it != by_ext.end() ? it->second : SniffZip(bytes);
    }
    // This is the OLE compound file signature, shared by .doc, .xls and .ppt; the caller tells
    // them apart by the content kind.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return NativeFormat::Compound;
    if (bytes.startsWith("{\\rtf"))
        return NativeFormat::Rtf;
    return NativeFormat::Unknown;
}

// Overwrites any file of the same name. It throws xError if the open fails, the write is short, or
// the flush fails; the path in the message lets the log show where.
QString WriteWorkFile(const QString &work_dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(work_dir).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw xError(u"Cannot write the working file %1: %2"_s.arg(path, f.errorString()));
    return path;
}

// Removes what an extraction left in the working folder.
struct WorkDirCleaner
{
    // This is the working folder. The destructor empties it but keeps the folder itself, hidden
    // entries included. A symbolic link to a folder is removed as a link, and what it points to is
    // left alone.
    QString dir;
    ~WorkDirCleaner()
    {
        QDir d(dir);
        for (const QFileInfo &fi :
             d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (fi.isDir() && !fi.isSymLink())
                QDir(fi.filePath()).removeRecursively();
            else
                QFile::remove(fi.filePath());
        }
    }
};

// The first result is kept when it succeeded or LibreOffice is missing. When both fail, the
// reasons are joined as "first; second", so the log shows why each reader gave up.
xExtractResult WithFallback(xExtractResult first, const QString &path, const QString &ext, xContentKind kind,
                            const QString &work_dir, const xToolLimits &limits)
{
    if (first.ok || !LibreOfficeAvailable())
        return first;
    xExtractResult second = ExtractWithLibreOffice(path, ext, kind, work_dir, limits);
    if (second.ok)
        return second;
    return xExtractResult::Failure(first.reason + u"; "_s + second.reason);
}

} // namespace

// Word classes are tested first, and tests use a substring or a prefix as written. A class
// matching none of them gives None.
xContentKind ContentKindOfClass(const QString &class_name)
{
    // The OLE Packager's class: plain text files are read like word-processor documents (anything else it
    // carries has no text the search reads).
    if (class_name.contains(u"Word.Document"_s) || class_name.startsWith(u"LibreOffice.WriterDocument"_s) ||
        class_name.startsWith(u"Word.RTF"_s) || class_name == u"Package"_s)
        return xContentKind::Word;
    if (class_name.contains(u"Excel.Sheet"_s) || class_name.startsWith(u"LibreOffice.CalcDocument"_s))
        return xContentKind::Sheet;
    if (class_name.contains(u"PowerPoint.Show"_s) || class_name.startsWith(u"LibreOffice.ImpressDocument"_s))
        return xContentKind::Presentation;
    if (class_name.contains(u"PVX.PDF"_s))
        return xContentKind::Pdf;
    if (class_name.contains(u"PVX.Image"_s))
        return xContentKind::Image;
    return xContentKind::None;
}

xExtractResult ExtractPdfText(const QByteArray &pdf)
{
    // Poppler's complaints about broken files are not the program's errors.
    poppler::set_debug_error_function([](const std::string &, void *) {}, nullptr);
    // PDF size is clamped to INT_MAX because the loader takes an int length.
    KeepPdfLibraryTables();
    const std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(
        pdf.constData(), int(std::min<qsizetype>(pdf.size(), INT_MAX))));
    if (!doc)
        return xExtractResult::Failure(u"The PDF document cannot be opened"_s);
    if (doc->is_locked())
        return xExtractResult::Failure(u"The PDF document is protected by a password"_s);
    QString text;
    // Each page adds one form feed, even a page that cannot be created. So the Nth page's text
    // always ends at the Nth form feed: three pages with an unreadable middle one give a, FF, FF,
    // c, FF.
    const int pages = doc->pages();
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (page) {
            // Reading order with neither the physical layout nor the raw order: what pdftotext prints.
            const poppler::ustring u =
                page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
            // Poppler's ustring holds UTF-16 units, so its buffer is viewed as char16_t without
            // conversion.
            QStringView page_text(reinterpret_cast<const char16_t *>(u.data()), qsizetype(u.size()));
            // The library ends a page with a form feed; every page ends with exactly one.
            if (page_text.endsWith(u'\f'))
                page_text.chop(1);
            text += page_text;
        }
        text += u'\f';
    }
    text.remove(QChar(0));
    return xExtractResult::Text(std::move(text));
}

xExtractResult ExtractXlsCells(const QString &path)
{
    const void *handle = nullptr;
    const QByteArray native_path = QFile::encodeName(path);
    // The handle is closed even when opening fails, because the library may have set it.
    int rc = freexl_open(native_path.constData(), &handle);
    if (rc != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return xExtractResult::Failure(u"The workbook cannot be read (FreeXL error %1)"_s.arg(rc));
    }
    // From here on, every return closes the workbook through this guard.
    struct Closer
    {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return xExtractResult::Failure(u"The workbook is protected by a password"_s);
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return xExtractResult::Failure(u"The workbook's sheets cannot be read"_s);
    QStringList lines;
    // Sheets are capped at 65535 because the selector takes an unsigned short. A sheet that cannot
    // be selected or measured is skipped rather than failing the workbook.
    for (unsigned int s = 0; s < sheets && s < 65535; ++s) {
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK)
            continue;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
            continue;
        // Cells are read sheet by sheet, row by row and column by column, within kSheetRows and
        // kSheetColumns. Each non-empty cell becomes one line of the result.
        for (unsigned int r = 0; r < rows && r < unsigned(kSheetRows); ++r) {
            for (unsigned short c = 0; c < cols && c < kSheetColumns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                    continue;
                QString text;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = SheetNumberText(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // Dates and times are taken as the text the library gives for them.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
                if (text.isEmpty())
                    continue;
                // Line breaks inside a cell become CR, as in AppendCsvCells, so a cell never spans
                // two '\n' lines.
                text.replace(u"\r\n"_s, u"\r"_s);
                text.replace(u'\n', u'\r');
                text.remove(QChar(0));
                lines.append(text);
            }
        }
    }
    return xExtractResult::Text(lines.join(u'\n'));
}

xExtractResult ExtractDocWithAntiword(const QString &path, const xToolLimits &limits)
{
    const QString program = FindProgram(u"antiword"_s);
    if (program.isEmpty())
        return xExtractResult::Failure(u"antiword is not installed"_s);
    // -w 0: paragraphs on one line each; the UTF-8 mapping keeps every character.
    const ToolRun run = RunTool(program, {u"-w"_s, u"0"_s, u"-m"_s, u"UTF-8.txt"_s, path},
                                limits.memory_bytes, limits.seconds);
    // A start failure, timeout, crash or any non-zero exit is a failure worded by ToolProblem, and
    // the output is then discarded. The caller may still try LibreOffice.
    if (!run.started || run.timed_out || run.crashed || run.exit_code != 0)
        return xExtractResult::Failure(ToolProblem(u"antiword"_s, run, limits.seconds));
    return xExtractResult::Text(DecodeUtf8Text(run.out));
}

// This is an exact, case-sensitive match on the extension; the caller lowercases it.
bool IsPlainTextExtension(const QString &ext)
{
    static const QStringList kinds{u"txt"_s, u"text"_s, u"csv"_s, u"tsv"_s, u"md"_s, u"markdown"_s};
    return kinds.contains(ext);
}

namespace {

// The 8-bit code page of a text that is not UTF-8: Windows-1251 when it reads as Cyrillic (most of its
// letters are bytes of the upper half, nearly all of them in Cyrillic's letter range), else the code page
// of the user's language, else Windows-1252.
QByteArray EightBitCodePage(const QByteArray &bytes)
{
    // The Cyrillic test counts bytes C0..FF plus A8 and B8, the letters of Windows-1251. Example:
    // 40 ASCII letters and 60 high bytes, 58 of them in that range. Then 600 >= 400 and 580 >=
    // 540, so windows-1251 is chosen whatever the locale.
    qsizetype ascii_letters = 0, high = 0, cyrillic = 0;
    for (const char ch : bytes) {
        const uchar c = uchar(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            ++ascii_letters;
        else if (c >= 0x80) {
            ++high;
            cyrillic += c >= 0xC0 || c == 0xA8 || c == 0xB8;
        }
    }
    if (high > 0 && high * 10 >= (ascii_letters + high) * 4 && cyrillic * 10 >= high * 9)
        return "windows-1251";
    switch (QLocale::system().language()) {
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Polish:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
        return "windows-1250";
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Serbian:
        return "windows-1251";
    case QLocale::Greek:
        return "windows-1253";
    case QLocale::Turkish:
        return "windows-1254";
    case QLocale::Hebrew:
        return "windows-1255";
    case QLocale::Arabic:
        return "windows-1256";
    case QLocale::Lithuanian:
    case QLocale::Latvian:
    case QLocale::Estonian:
        return "windows-1257";
    default:
        return "windows-1252";
    }
}

} // namespace

xExtractResult ExtractPlainText(const QByteArray &bytes)
{
    QString text;
    // Only a byte order mark other than UTF-8 selects a decoder here. Text with a UTF-8 mark, or
    // with no mark, goes to the UTF-8 branch.
    if (const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
        bom && *bom != QStringConverter::Utf8) {
        QStringDecoder decode(*bom);
        text = decode(bytes);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8);
        text = utf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        // One invalid UTF-8 sequence is enough to re-decode the whole input from the original
        // bytes with the guessed code page. Latin-1 is used when Qt does not know that code page.
        if (utf8.hasError()) {
            QStringDecoder eight_bit(EightBitCodePage(bytes).constData());
            text = eight_bit.isValid() ? eight_bit(bytes) : QString::fromLatin1(bytes);
        }
    }
    text.remove(QChar(0));
    return xExtractResult::Text(std::move(text));
}

xExtractResult ExtractWithLibreOffice(const QString &path, const QString &ext, xContentKind kind,
                                      const QString &work_dir, const xToolLimits &limits)
{
    // The memory limit here is office_memory_bytes, not the memory_bytes given to the other tools.
    const bool sheet = kind == xContentKind::Sheet;
    // Sheets: CSV of every sheet (the last field, -1), UTF-8 (76), cells as shown. Presentations have no
    // text export: they become OpenDocument, read as such.
    const QString target =
        sheet ? u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"_s
        : kind == xContentKind::Presentation ? u"odp"_s
                                             : u"txt:Text (encoded):UTF8"_s;
    const xOfficeOutput out =
        ConvertWithLibreOffice(path, ext, target, work_dir, {limits.seconds, limits.office_memory_bytes});
    if (!out.ok())
        return xExtractResult::Failure(out.error);
    // A presentation is read from the first converted file only.
    if (kind == xContentKind::Presentation)
        return ExtractOdfText(out.files.first());
    QStringList lines;
    QString text;
    // Each output file is cut to kMaxToolOutput bytes before decoding. Sheet CSVs, one per sheet,
    // are flattened into cell lines; other outputs are concatenated in the order given.
    for (const QByteArray &bytes : out.files) {
        const QString content = DecodeUtf8Text(bytes.left(kMaxToolOutput));
        if (sheet)
            AppendCsvCells(lines, content);
        else
            text += content;
    }
    return xExtractResult::Text(sheet ? lines.join(u'\n') : text);
}

xExtractResult ExtractStoredContent(const QByteArray &stored, bool compressed, const QString &class_name,
                                    const QString &work_dir, const xToolLimits &limits)
{
    // The content kind comes from the class name alone and decides which classes are read at all.
    // For compound files it also chooses the reader.
    const xContentKind kind = ContentKindOfClass(class_name);
    if (kind == xContentKind::None || kind == xContentKind::Image)
        return xExtractResult::Failure(
            u"Documents of the class %1 have no searchable text"_s.arg(class_name));
    // Declared before any file is written, so every return below empties the working folder,
    // including those reached through the catch. It runs after the return value has been built.
    WorkDirCleaner cleaner{work_dir};
    QByteArray content;
    try {
        content = compressed ? DecompressContent(stored) : stored;
    } catch (const xError &e) {
        return xExtractResult::Failure(u"The stored content cannot be decompressed: "_s + e.message());
    }
    // A PDF-class content is the PDF itself, with no embedded-object wrapper to unpack.
    if (kind == xContentKind::Pdf)
        return ExtractPdfText(content);

    QByteArray native;
    QString ext;
    try {
        xForm1 form = DecodeForm1(std::move(content));
        const xOleObject object = xOleObject::LoadCompoundFile(std::move(form.compound));
        native = object.NativeBytes();
        // The extension comes from the native file name, lowercased. When that has none, the
        // document class's first listed extension is used.
        ext = QFileInfo(object.NativeFileName()).suffix().toLower();
        if (const xDocClass *cls = object.DocClass(); ext.isEmpty() && cls && !cls->extensions.isEmpty())
            ext = cls->extensions.first();
    } catch (const xError &e) {
        return xExtractResult::Failure(u"The embedded document cannot be read: "_s + e.message());
    }

    // Of the files the OLE Packager carries, only plain text is read.
    if (class_name == u"Package"_s) {
        if (IsPlainTextExtension(ext))
            return ExtractPlainText(native);
        return xExtractResult::Failure(u"Files of the type .%1 have no searchable text"_s.arg(ext));
    }
    // The sniffed bytes, not the class, choose the reader; only an unknown format falls through to
    // LibreOffice below.
    const NativeFormat format = SniffFormat(native, ext);
    // Every work file is named document.<suffix> in the working folder, so a later write in the
    // same run overwrites it.
    auto native_file = [&](const QString &suffix) {
        return WriteWorkFile(work_dir, u"document."_s + suffix, native);
    };
    try {
        switch (format) {
        case NativeFormat::Pdf:
            return ExtractPdfText(native);
        case NativeFormat::Docx:
            return ExtractDocxText(native);
        case NativeFormat::Xlsx:
            return ExtractXlsxCells(native);
        case NativeFormat::Pptx:
            return ExtractPptxText(native);
        case NativeFormat::Odt:
        case NativeFormat::Odp:
            return ExtractOdfText(native);
        case NativeFormat::Ods:
            return ExtractOdsCells(native);
        case NativeFormat::Rtf: {
            // The built-in RTF reader is tried first. A work file is written only if LibreOffice
            // is then needed.
            xExtractResult r = ExtractRtfText(native);
            return r.ok ? r
                        : WithFallback(std::move(r), native_file(u"rtf"_s), u"rtf"_s, kind, work_dir, limits);
        }
        case NativeFormat::Compound: {
            // FreeXL reads from a path, so a sheet is written out first. The same file then serves
            // the fallback.
            if (kind == xContentKind::Sheet) {
                const QString path = native_file(u"xls"_s);
                return WithFallback(ExtractXlsCells(path), path, u"xls"_s, kind, work_dir, limits);
            }
            if (kind == xContentKind::Presentation) {
                xExtractResult r = ExtractPptText(native);
                return r.ok ? r
                            : WithFallback(std::move(r), native_file(u"ppt"_s), u"ppt"_s, kind, work_dir,
                                           limits);
            }
            const QString path = native_file(u"doc"_s);
            return WithFallback(ExtractDocWithAntiword(path, limits), path, u"doc"_s, kind, work_dir, limits);
        }
        case NativeFormat::Unknown:
            break;
        }

        if (!LibreOfficeAvailable())
            return xExtractResult::Failure(
                u"The document's format is not known and LibreOffice is not installed"_s);
        // Without an extension the file is named document.bin.
        const QString path = native_file(ext.isEmpty() ? u"bin"_s : ext);
        return ExtractWithLibreOffice(path, ext, kind, work_dir, limits);
    } catch (const xError &e) {
        return xExtractResult::Failure(e.message());
    }
}
