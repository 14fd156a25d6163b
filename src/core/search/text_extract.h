// Text extraction from stored document contents: one entry point per format, each giving the text or the
// reason there is none, and the dispatcher that unpacks a stored content and picks the format.
#pragma once

#include "core/store/office_convert.h" // LibreOfficeAvailable

#include <QByteArray>
#include <QString>

// The kinds of content the search looks into, decided from the doc row's class name.
enum class xContentKind
{
    None,
    Word,  // word-processor documents: any class naming "Word.Document", OpenDocument text, RTF
    Sheet, // spreadsheets: any class naming "Excel.Sheet", OpenDocument spreadsheets
    Pdf,   // "PVX.PDF"; pages without text of their own (scans) get recognised text
    Image, // pictures ("PVX.Image"): their text is recognised (core/ocr), never extracted
};
xContentKind ContentKindOfClass(const QString &class_name);

struct xExtractResult
{
    bool ok = false;
    QString text;   // with ok: the text (spreadsheets: one cell of A1:Z500 per line)
    QString reason; // without ok: why there is no text

    static xExtractResult Text(QString text) { return {true, std::move(text), {}}; }
    static xExtractResult Failure(QString reason) { return {false, {}, std::move(reason)}; }
};

// Limits of the external programs run for one document.
struct xToolLimits
{
    int seconds = 60;                                  // wall-clock time of one run
    qint64 memory_bytes = 1024LL * 1024 * 1024;        // address space of antiword and catdoc
    qint64 office_memory_bytes = 4096LL * 1024 * 1024; // address space of LibreOffice
};

// Spreadsheet cells outside A1:Z500 are never searched.
inline constexpr int kSheetColumns = 26;
inline constexpr int kSheetRows = 500;

// --- One entry point per format ------------------------------------------------------------------------
// PDF with Poppler, every page; a PDF that cannot be opened (damaged, protected by a password) fails.
xExtractResult ExtractPdfText(const QByteArray &pdf);
// OOXML (libzip and QXmlStreamReader): .docx main text, .xlsx cells of A1:Z500 per sheet, .pptx slides.
xExtractResult ExtractDocxText(const QByteArray &zip);
xExtractResult ExtractXlsxCells(const QByteArray &zip);
xExtractResult ExtractPptxText(const QByteArray &zip);
// OpenDocument: .odt/.odp text, .ods cells of A1:Z500 per sheet (repeated cells and rows expanded).
xExtractResult ExtractOdfText(const QByteArray &zip);
xExtractResult ExtractOdsCells(const QByteArray &zip);
// .xls with libfreexl (cells of A1:Z500 per sheet).
xExtractResult ExtractXlsCells(const QString &path);
// .doc with antiword and .rtf with catdoc, each a process of its own within the limits.
xExtractResult ExtractDocWithAntiword(const QString &path, const xToolLimits &limits);
xExtractResult ExtractRtfWithCatdoc(const QString &path, const QString &work_dir, const xToolLimits &limits);
// LibreOffice headless, for what the others cannot read: the text of a word-processor document, or the
// cells of a spreadsheet. ext names the file's format ("doc", "xlsx", ...), which forces the import filter.
xExtractResult ExtractWithLibreOffice(const QString &path, const QString &ext, xContentKind kind,
                                      const QString &work_dir, const xToolLimits &limits);

// --- Whole stored contents ----------------------------------------------------------------------------
// The stored form of a doc row (bzip2 when compressed; PDF bytes, or an embedded object whose native file
// is taken out) turned into text for the kind its class name gives. work_dir is a private folder for the
// files the programs need; it is emptied again.
xExtractResult ExtractStoredContent(const QByteArray &stored, bool compressed, const QString &class_name,
                                    const QString &work_dir, const xToolLimits &limits);

// Version of the extraction; part of every stamp, so that a better extraction is applied again.
inline constexpr int kExtractorVersion = 1;
