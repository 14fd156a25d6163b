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
    Word,         // word-processor documents: any class naming "Word.Document", OpenDocument text, RTF,
                  // and plain text files (packaged .txt, .csv, .md)
    Sheet,        // spreadsheets: any class naming "Excel.Sheet", OpenDocument spreadsheets
    Presentation, // presentations: any class naming "PowerPoint.Show", OpenDocument presentations
    Pdf,          // "PVX.PDF"; pages without text of their own (scans) get recognised text
    Image,        // pictures ("PVX.Image"): their text is recognised (core/ocr), never extracted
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
    qint64 memory_bytes = 1024LL * 1024 * 1024;        // address space of antiword
    qint64 office_memory_bytes = 4096LL * 1024 * 1024; // address space of LibreOffice
};

// Spreadsheet cells outside A1:Z500 are never searched.
inline constexpr int kSheetColumns = 26;
inline constexpr int kSheetRows = 500;
// A spreadsheet cell's number as all three workbook formats give it: whole numbers as integers, others
// with up to 15 significant digits ("1234.5", "0.1"). Dates and times are written in ISO form
// ("2023-03-15", "10:30:00", "2023-03-15 10:30:00").
QString SheetNumberText(double value);

// --- One entry point per format ------------------------------------------------------------------------
// PDF with Poppler, every page in reading order as pdftotext writes it (words hyphenated at a line end
// joined, columns one after the other), each page ended by a form feed; a PDF that cannot be opened
// (damaged, protected by a password) fails.
xExtractResult ExtractPdfText(const QByteArray &pdf);
// OOXML (libzip and QXmlStreamReader): .docx text with its headers, footers, notes and comments; .xlsx
// cells of A1:Z500 per sheet; .pptx slides, each followed by its notes. Paragraphs one per line; text
// boxes and notes anchored in a paragraph follow it.
xExtractResult ExtractDocxText(const QByteArray &zip);
xExtractResult ExtractXlsxCells(const QByteArray &zip);
xExtractResult ExtractPptxText(const QByteArray &zip);
// OpenDocument: .odt/.odp text (notes, text boxes and comments after their paragraph, slides' notes,
// then the page styles' headers and footers), .ods cells of A1:Z500 per sheet (repeated cells and rows
// expanded).
xExtractResult ExtractOdfText(const QByteArray &zip);
xExtractResult ExtractOdsCells(const QByteArray &zip);
// .xls with libfreexl (cells of A1:Z500 per sheet).
xExtractResult ExtractXlsCells(const QString &path);
// .ppt: the text of the slides and the notes (the masters' placeholder texts left out).
xExtractResult ExtractPptText(const QByteArray &compound);
// .doc with antiword, a process of its own within the limits.
xExtractResult ExtractDocWithAntiword(const QString &path, const xToolLimits &limits);
// RTF as a word processor shows it: \uN characters (their \ucN fallbacks skipped), \'hh bytes in the
// code page of the document (\ansicpgN) or of the font (\fcharsetN, \cpgN), escaped characters,
// paragraphs, line breaks and tabs; font, colour and style tables, pictures, objects' data and other
// destinations that are not text are left out. Headers, footers, notes and comments follow the body.
xExtractResult ExtractRtfText(const QByteArray &rtf);
// A plain text file: UTF-8 (or UTF-16/32 with a byte-order mark), else 8-bit text in Windows-1251 when it
// reads as Cyrillic, else in the Windows code page of the user's language (Windows-1252 for most).
xExtractResult ExtractPlainText(const QByteArray &bytes);
// Whether a packaged file of this extension (lower case, "txt") is plain text the search reads.
bool IsPlainTextExtension(const QString &ext);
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
inline constexpr int kExtractorVersion = 2;
