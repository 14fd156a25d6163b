// Tests of text extraction: one small document per format through the stored form and the dispatcher with
// the exact text expected, PDFs as pdftotext prints them, the A1:Z500 area of spreadsheets, PDFs that
// cannot be opened, and the helper process with its limits.
#include "core/search/extract_batch.h"
#include "core/search/text_extract.h"
#include "core/store/compression.h"
#include "support/office_fixtures.h"
#include "support/test_sources.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace fq_office;

namespace {

// If FOLIOQUELL_SOURCE_DIR is unset, qEnvironmentVariable returns an empty string and the path
// starts at "/tests".
QString DataFile(const QString &name)
{
    return qEnvironmentVariable("FOLIOQUELL_SOURCE_DIR") + u"/tests/data/search/"_s + name;
}

// Four sheets. The last puts a cell at Z500, the corner of the A1:Z500 area, and one just past
// each edge: AA1 is one column beyond, A501 one row beyond.
QByteArray SheetFixtureXlsx()
{
    return Xlsx({{{u"A1"_s, u"first"_s}},
                 {{u"A1"_s, u"second"_s}},
                 {{u"A1"_s, u"third"_s}, {u"B2"_s, u"needle"_s}},
                 {{u"Z500"_s, u"zcorner"_s}, {u"AA1"_s, u"beyondcol"_s}, {u"A501"_s, u"beyondrow"_s}}});
}

QByteArray SheetFixtureOds()
{
    // Repeated empty cells and rows put Z500 where the spreadsheet's own compression puts it.
    return Ods({OdsRow(OdsCell(u"first"_s)), OdsRow(OdsCell(u"second"_s)),
                OdsRow(OdsCell(u"third"_s)) + OdsRow(OdsCell(QString()) + OdsCell(u"needle"_s)),
                OdsRow(OdsCell(QString(), 26) + OdsCell(u"beyondcol"_s)) + OdsRow(OdsCell(QString()), 498) +
                    OdsRow(OdsCell(QString(), 25) + OdsCell(u"zcorner"_s)) +
                    OdsRow(OdsCell(u"beyondrow"_s))});
}

// Looks the tool up on PATH only.
bool HaveTool(const QString &tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

} // namespace

// work_ is the working folder handed to each extraction; formats checks it is empty afterwards.
class tst_extract : public QObject
{
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void pdfAsPdftotextPrintsIt_data();
    void pdfAsPdftotextPrintsIt();
    void otherPackagesHaveNoText();
    void sheetArea_data();
    void sheetArea();
    void pdfThatCannotBeOpened_data();
    void pdfThatCannotBeOpened();
    void libreOfficeFallback();
    void helperBatch();
    void helperTimeOut();

private:
    QTemporaryDir work_;
};

namespace {

// Paragraphs as antiword writes them: a blank line first, each paragraph followed by one.
QString AntiwordText(const QStringList &paragraphs)
{
    QString text = u"\n"_s;
    for (const QString &p : paragraphs)
        text += p + u"\n\n"_s;
    return text;
}

// Forty paragraphs numbered 0 to 39, the same text used by both antiword rows.
QStringList FillerParagraphs()
{
    QStringList list;
    for (int i = 0; i < 40; ++i)
        list.append(
            u"Paragraph %1 of the filler text that makes the document long enough for every reader."_s.arg(
                i));
    return list;
}

QByteArray Stored(const QString &progId, const QByteArray &native, const QString &file_name)
{
    return StoredObject(progId, native, file_name);
}

// A paragraph ending in a word hyphenated at the line end, two columns, and a table of three columns.
QList<QList<PdfLine>> PdfLayoutPages()
{
    QList<PdfLine> columns, table;
    for (int i = 0; i < 4; ++i) {
        columns.append({72, 700 - 14 * i, u"Left column line %1"_s.arg(i + 1)});
        columns.append({330, 700 - 14 * i, u"Right column line %1"_s.arg(i + 1)});
    }
    const QStringList cells{u"Name"_s, u"Value"_s, u"Unit"_s, u"Depth"_s, u"12"_s, u"m"_s};
    for (int i = 0; i < cells.size(); ++i)
        table.append({72 + 128 * (i % 3), 700 - 14 * (i / 3), cells[i]});
    return {{{72, 700, u"The reading order joins every exam-"_s},
             {72, 686, u"ple of a word broken at a line end."_s}},
            columns,
            table};
}

// Each block ends with a blank line and each page with a form feed. The hyphen is joined into
// "example", the left column comes before the right, and the table is read column by column: Name
// Depth, Value 12, Unit m.
QString PdfLayoutText()
{
    return u"The reading order joins every example of a word broken at a line end.\n\n\f"
           u"Left column line 1\nLeft column line 2\nLeft column line 3\nLeft column line 4\n\n"
           u"Right column line 1\nRight column line 2\nRight column line 3\nRight column line 4\n\n\f"
           u"Name\nDepth\n\nValue\n12\n\nUnit\nm\n\n\f"_s;
}

} // namespace

void tst_extract::formats_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QByteArray>("stored");
    // An empty tool means the row needs no external program.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("expected");

    const QStringList words{u"Quarterly report of the Pelican project."_s,
                            u"Отчёт о работе: договор подписан."_s};
    // Each paragraph on its own line, the last one ending with a newline too.
    const QString lines = words.join(u'\n') + u'\n';
    const QString docx = u"Word.Document.12"_s, odt = u"LibreOffice.WriterDocument.1"_s;
    QTest::newRow("docx") << docx << Stored(docx, Docx(words), u"a.docx"_s) << QString() << lines;
    // A text box anchored in a paragraph (with the fallback copy of older readers), a header, a footer and
    // the footnotes (their separators are empty paragraphs).
    const QByteArray box = "<w:p><w:r><w:t>Boxed words</w:t></w:r></w:p>";
    // The box appears twice, in the Choice and in the Fallback, but the expected text holds it
    // once.
    const QByteArray body =
        "<w:p><w:r><w:t>Body before</w:t></w:r><w:r><mc:AlternateContent><mc:Choice "
        "Requires=\"wps\"><w:drawing>"
        "<wps:txbx><w:txbxContent>" +
        box +
        "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback>"
        "<w:pict><v:textbox><w:txbxContent>" +
        box +
        "</w:txbxContent></v:textbox></w:pict></mc:Fallback>"
        "</mc:AlternateContent></w:r><w:r><w:t xml:space=\"preserve\"> and after</w:t></w:r><w:r>"
        "<w:footnoteReference w:id=\"1\"/></w:r></w:p>";
    // The two separator footnotes, ids -1 and 0, give two empty paragraphs: the two blank lines
    // between the footer and the footnote in the expected text.
    const QByteArray notes =
        "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
        "</w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r>"
        "<w:continuationSeparator/></w:r></w:p></w:footnote><w:footnote w:id=\"1\">" +
        WordPara(u"Footnote words"_s) + "</w:footnote>";
    // The parts are listed footer, footnotes, header, yet the text comes out body, text box,
    // header, footer, footnotes, so the order is the extractor's, not the list's.
    QTest::newRow("docx header, footer, footnote, text box")
        << docx
        << Stored(docx,
                  DocxOf(body,
                         {{u"footer"_s, u"footer1.xml"_s, WordPartXml("ftr", WordPara(u"Footer words"_s))},
                          {u"footnotes"_s, u"footnotes.xml"_s, WordPartXml("footnotes", notes)},
                          {u"header"_s, u"header1.xml"_s, WordPartXml("hdr", WordPara(u"Header words"_s))}}),
                  u"a.docx"_s)
        << QString()
        << u"Body before and after\nBoxed words\nHeader words\nFooter words\n\n\nFootnote words\n"_s;
    // The empty body paragraph gives the leading "\n" before the header's text.
    QTest::newRow("docx with text only in its header")
        << docx
        << Stored(docx,
                  DocxOf("<w:p/>", {{u"header"_s, u"header1.xml"_s,
                                     WordPartXml("hdr", WordPara(u"Letterhead Ltd"_s))}}),
                  u"a.docx"_s)
        << QString() << u"\nLetterhead Ltd\n"_s;
    QTest::newRow("odt") << odt << Stored(odt, Odt(words), u"a.odt"_s) << QString() << lines;
    // A footnote and a text box inside paragraphs, a comment, and the page style's header and footer.
    const QByteArray odt_body =
        "<office:text><text:p>Before the note<text:note text:note-class=\"footnote\"><text:note-citation>1"
        "</text:note-citation><text:note-body><text:p>Note words</text:p></text:note-body></text:note> after "
        "it"
        "</text:p><text:p>Framed <draw:frame><draw:text-box><text:p>Box words</text:p></draw:text-box>"
        "</draw:frame>text<office:annotation><text:p>Comment words</text:p></office:annotation></text:p>"
        "<text:tracked-changes><text:changed-region><text:deletion><text:p>Deleted "
        "words</text:p></text:deletion>"
        "</text:changed-region></text:tracked-changes></office:text>";
    const QByteArray odt_styles =
        "<style:master-page><style:header><text:p>Header words</text:p></style:header>"
        "<style:footer><text:p>Footer words</text:p></style:footer></style:master-page>";
    // Notes, boxes and comments follow the paragraph that holds them; the tracked deletion's
    // "Deleted words" must not appear at all.
    QTest::newRow("odt note, text box, comment, header, footer")
        << odt
        << Stored(odt, Odf("application/vnd.oasis.opendocument.text", odt_body, odt_styles), u"a.odt"_s)
        << QString()
        << u"Before the note after it\nNote words\nFramed text\nBox words\nComment words\nHeader words\nFooter words\n"_s;
    // Needs antiword on PATH; the expected text is the two words paragraphs followed by the forty
    // fillers.
    QTest::newRow("doc (antiword)") << u"Word.Document.8"_s
                                    << Stored(u"Word.Document.8"_s, ReadFile(DataFile(u"letter.doc"_s)),
                                              u"a.doc"_s)
                                    << u"antiword"_s << AntiwordText(words + FillerParagraphs());
    // The emoji lie beyond the Basic Multilingual Plane, so they test surrogate pairs.
    QTest::newRow("doc with emoji (antiword)")
        << u"Word.Document.8"_s
        << Stored(u"Word.Document.8"_s, ReadFile(DataFile(u"emoji.doc"_s)), u"a.doc"_s) << u"antiword"_s
        << AntiwordText(
               QStringList{u"Party invitation \U0001F389 with cake \U0001F382 and a smile \U0001F600."_s} +
               FillerParagraphs());

    // RTF: escaped characters, \uN with its fallback skipped, code pages of the document and of a font,
    // tables, pictures, unknown destinations, fields, hidden text, and the header and the footnote after
    // the body.
    const QString rtf_class = u"Word.RTF.8"_s;
    // Captures rtf_class by reference; it stays alive for every use below.
    auto rtf = [&](const QByteArray &bytes) { return Stored(rtf_class, bytes, u"a.rtf"_s); };
    // The title, author, generator, stylesheet, picture, unknown destination, field instruction
    // and \v text are all absent from the expected text; only the field result, "link text", is
    // kept, and the header and footnote come after the body, each after a blank line.
    QTest::newRow("rtf escapes, \\uc1\\u1055\\'3f, \\fonttbl, \\pict")
        << rtf_class
        << rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 "
               "Arial;}{\\f1\\froman\\fcharset204 "
               "Times New Roman Cyr;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 "
               "Normal;}}{\\info{\\title "
               "Secret title}{\\author Somebody}}{\\*\\generator Riched20 10.0;}\\pard\\f0 Path C:\\\\Docs "
               "\\{braces\\}\\par "
               "\\u1055\\'3f\\u1088\\'3f\\u1080\\'3f\\u1074\\'3f\\u1077\\'3f\\u1090\\'3f\\par {\\f1 "
               "\\'cf\\'f0\\'e8\\'e2\\'e5"
               "\\'f2}\\par Tab\\tab here\\line next{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}\\par "
               "{\\*\\unknowndest hidden words}Caf\\'e9 {\\field{\\*\\fldinst HYPERLINK "
               "\"http://x\"}{\\fldrslt link text}}"
               "\\par Smile \\u-10179?\\u-8704?\\par {\\v invisible}{\\header Page header "
               "words\\par}{\\super\\chftn}{\\*\\footnote\\chftn Footnote words\\par}Last\\par}")
        << QString()
        << u"Path C:\\Docs {braces}\nПривет\nПривет\nTab\there\nnext\nCafé link text\nSmile "
           u"\U0001F600\nLast\n"
           u"\nPage header words\n\nFootnote words\n"_s;
    // Here the \'xx bytes are read in the code page that \ansicpg names.
    QTest::newRow("rtf \\ansicpg1251 with \\'cf") << rtf_class
                                                  << rtf("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 "
                                                         "Arial;}}\\pard \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, "
                                                         "\\'ec\\'e8\\'f0!\\par}")
                                                  << QString() << u"Привет, мир!\n"_s;
    QTest::newRow("rtf \\uc2, \\uc0, \\upr and a table")
        << rtf_class
        << rtf("{\\rtf1\\ansi{\\uc2\\u268\\'43\\'48ech} {\\uc0\\u381 ivot}\\par "
               "{\\upr{\\'3f\\'3f}{\\*\\ud{\\u1044\\'3f\\u1072\\'3f}}}\\par "
               "\\trowd\\cellx1000\\cellx2000\\intbl One\\cell Two\\cell\\row}")
        << QString() << u"Čech Život\nДа\nOne\nTwo\n"_s;
    // A font's \fcharset, not \ansicpg, decides the code page for the bytes written in that font.
    QTest::newRow("rtf Shift_JIS font") << rtf_class
                                        << rtf("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset128 "
                                               "MS Mincho;}}\\f0 \\'93\\'fa\\'96\\'7b\\par}")
                                        << QString() << u"日本\n"_s;

    const QString pdf = u"PVX.PDF.1"_s;
    // Every page's text is followed by "\n\n\f", as pdftotext ends a page.
    QTest::newRow("pdf, every page") << pdf << Pdf({u"Sandpiper page one"_s, u"Curlew page two"_s})
                                     << QString() << u"Sandpiper page one\n\n\fCurlew page two\n\n\f"_s;
    // formats treats content that starts with "BZh" as compressed and passes that to the
    // extractor.
    QTest::newRow("compressed pdf") << pdf << CompressContent(Pdf({u"Godwit"_s})) << QString()
                                    << u"Godwit\n\n\f"_s;
    QTest::newRow("pdf hyphenation, columns, table")
        << pdf << PdfOfLines(PdfLayoutPages()) << QString() << PdfLayoutText();

    // The same date, time, number and text cells, as each format stores them.
    const QString dates =
        u"2023-03-15\n10:30:00\n2023-03-15 10:30:00\n1234.5\n45000\n0.1\n0.125\nReport 2023"_s;
    QTest::newRow("xlsx dates") << u"Excel.Sheet.12"_s
                                << Stored(u"Excel.Sheet.12"_s, ReadFile(DataFile(u"dates.xlsx"_s)),
                                          u"a.xlsx"_s)
                                << QString() << dates;
    QTest::newRow("ods dates") << u"LibreOffice.CalcDocument.1"_s
                               << Stored(u"LibreOffice.CalcDocument.1"_s, ReadFile(DataFile(u"dates.ods"_s)),
                                         u"a.ods"_s)
                               << QString() << dates;
    QTest::newRow("xls dates (libfreexl)")
        << u"Excel.Sheet.8"_s << Stored(u"Excel.Sheet.8"_s, ReadFile(DataFile(u"dates.xls"_s)), u"a.xls"_s)
        << QString() << dates;
    // beyondcol and beyondrow lie outside A1:Z500, so they are missing from the expected text.
    QTest::newRow("xlsx") << u"Excel.Sheet.12"_s
                          << Stored(u"Excel.Sheet.12"_s, SheetFixtureXlsx(), u"a.xlsx"_s) << QString()
                          << u"first\nsecond\nthird\nneedle\nzcorner"_s;
    QTest::newRow("ods") << u"LibreOffice.CalcDocument.1"_s
                         << Stored(u"LibreOffice.CalcDocument.1"_s, SheetFixtureOds(), u"a.ods"_s)
                         << QString() << u"first\nsecond\nthird\nneedle\nzcorner"_s;
    // This .xls file has its own sheet texts, but the same needle and zcorner cells that sheetArea
    // checks.
    QTest::newRow("xls (libfreexl)")
        << u"Excel.Sheet.8"_s << Stored(u"Excel.Sheet.8"_s, ReadFile(DataFile(u"cells.xls"_s)), u"a.xls"_s)
        << QString() << u"first sheet\nsecond sheet\nthird sheet\nneedle\ncorner sheet\nzcorner"_s;

    // Presentations: each slide followed by its notes (.ppt: the slides' text, then the notes).
    const QList<std::pair<QString, QString>> slides{
        {u"Harbour survey plans"_s, u"Ask the lighthouse keeper"_s},
        {u"Cormorant colony counts"_s, QString()}};
    QTest::newRow("pptx") << u"PowerPoint.Show.12"_s
                          << Stored(u"PowerPoint.Show.12"_s, PptxWithNotes(slides), u"a.pptx"_s) << QString()
                          << u"Harbour survey plans\nAsk the lighthouse keeper\nCormorant colony counts\n"_s;
    QTest::newRow("odp") << u"LibreOffice.ImpressDocument.1"_s
                         << Stored(u"LibreOffice.ImpressDocument.1"_s, OdpWithNotes(slides), u"a.odp"_s)
                         << QString()
                         << u"Harbour survey plans\nAsk the lighthouse keeper\nCormorant colony counts\n"_s;
    // The .ppt file is kept bzip2-compressed on disk and unpacked here, so the stored content does
    // not start with "BZh".
    QTest::newRow("ppt") << u"PowerPoint.Show.8"_s
                         << Stored(u"PowerPoint.Show.8"_s,
                                   DecompressContent(ReadFile(DataFile(u"slides.ppt.bz2"_s))), u"a.ppt"_s)
                         << QString()
                         << u"Harbour survey plans\nTide tables for March\nCormorant colony counts\n"
                            u"Ask the lighthouse keeper\nInvoices go to the treasurer\n"_s;

    // Plain text files the OLE Packager carries; other packaged files have no text.
    const QString package = u"Package"_s;
    // UTF-8 text keeps its "\r\n" unchanged.
    QTest::newRow("txt") << package << Stored(package, "Ship\xE2\x80\x99s log\r\nDay one\n", u"log.txt"_s)
                         << QString() << u"Ship\u2019s log\r\nDay one\n"_s;
    // Bytes that are not valid UTF-8 are read as Windows-1252; the upper-case .TXT still counts as
    // text.
    QTest::newRow("txt in Windows-1252")
        << package << Stored(package, "Caf\xE9 cr\xE8me", u"menu.TXT"_s) << QString() << u"Café crème"_s;
    // The size is given because the data holds zero bytes, where a plain char pointer would stop;
    // FF FE marks UTF-16 little-endian.
    QTest::newRow("txt in UTF-16") << package << Stored(package, QByteArray("\xFF\xFEO\0k\0", 6), u"u.txt"_s)
                                   << QString() << u"Ok"_s;
    // .csv and .md files are read as text just like .txt.
    QTest::newRow("csv") << package << Stored(package, "name,town\nAnna,Riga\n", u"people.csv"_s) << QString()
                         << u"name,town\nAnna,Riga\n"_s;
    QTest::newRow("md") << package << Stored(package, "# Notes\n\n*Heron* sighted\n", u"notes.md"_s)
                        << QString() << u"# Notes\n\n*Heron* sighted\n"_s;
}

void tst_extract::formats()
{
    QFETCH(QString, progId);
    QFETCH(QByteArray, stored);
    QFETCH(QString, tool);
    QFETCH(QString, expected);
    FQ_REQUIRE_SERVICE(tool.isEmpty() || HaveTool(tool), tool);
    // "BZh" starts a bzip2 stream.
    const bool compressed = stored.startsWith("BZh");
    const xExtractResult r = ExtractStoredContent(stored, compressed, progId, work_.path(), {});
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(r.text, expected);
    // The working folder is left empty.
    QVERIFY(QDir(work_.path()).isEmpty());
}

void tst_extract::pdfAsPdftotextPrintsIt_data()
{
    QTest::addColumn<QByteArray>("pdf");
    QTest::newRow("hyphenation, columns, table") << PdfOfLines(PdfLayoutPages());
    QTest::newRow("letter of LibreOffice") << ReadFile(DataFile(u"letter.pdf"_s));
}

void tst_extract::pdfAsPdftotextPrintsIt()
{
    QFETCH(QByteArray, pdf);
    FQ_REQUIRE_SERVICE(HaveTool(u"pdftotext"_s), "pdftotext");
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(pdf);
    file.flush();
    QProcess p;
    // "-" sends the text to standard output, read back below after the process ends.
    p.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, file.fileName(), u"-"_s});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const xExtractResult r = ExtractPdfText(pdf);
    QVERIFY2(r.ok, qPrintable(r.reason));
    // The extractor's text must equal pdftotext's output exactly, blank lines and form feeds
    // included.
    QCOMPARE(r.text, QString::fromUtf8(p.readAllStandardOutput()));
}

void tst_extract::otherPackagesHaveNoText()
{
    // A packaged zip is not text even though it is small.
    const xExtractResult r = ExtractStoredContent(
        StoredObject(u"Package"_s, "PK\x03\x04 not text", u"a.zip"_s), false, u"Package"_s, work_.path(), {});
    QVERIFY(!r.ok);
    // The reason must name the extension so the unsupported file type can be seen.
    QVERIFY2(r.reason.contains(u".zip"_s), qPrintable(r.reason));
}

void tst_extract::sheetArea_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("xlsx") << u"xlsx"_s;
    QTest::newRow("ods") << u"ods"_s;
    QTest::newRow("xls") << u"xls"_s;
}

void tst_extract::sheetArea()
{
    QFETCH(QString, format);
    xExtractResult r;
    if (format == "xlsx"_L1) {
        // The readers are called directly here, without the stored form; the .xls reader takes a
        // file path, not bytes.
        r = ExtractXlsxCells(SheetFixtureXlsx());
    } else if (format == "ods"_L1) {
        r = ExtractOdsCells(SheetFixtureOds());
    } else {
        r = ExtractXlsCells(DataFile(u"cells.xls"_s));
    }
    QVERIFY2(r.ok, qPrintable(r.reason));
    // The inside cells must match whole lines; the outside ones may not appear even as part of a
    // line.
    const QStringList cells = r.text.split(u'\n');
    // Every sheet is read, one cell per line; Z500 is inside the area, AA1 and A501 are not.
    for (const QString &inside : {u"needle"_s, u"zcorner"_s})
        QVERIFY2(cells.contains(inside), qPrintable(r.text));
    for (const QString &outside : {u"beyondcol"_s, u"beyondrow"_s})
        QVERIFY2(!r.text.contains(outside), qPrintable(r.text));
}

void tst_extract::pdfThatCannotBeOpened_data()
{
    QTest::addColumn<QByteArray>("pdf");
    QTest::newRow("password") << ReadFile(DataFile(u"locked.pdf"_s));
    // A PDF header with a catalog but nothing a reader can open.
    QTest::newRow("damaged") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> garbage");
}

void tst_extract::pdfThatCannotBeOpened()
{
    QFETCH(QByteArray, pdf);
    // Stops an empty read of a missing data file from passing as a PDF that cannot be opened.
    QVERIFY(!pdf.isEmpty());
    const xExtractResult r = ExtractPdfText(pdf);
    QVERIFY(!r.ok);
    QVERIFY(!r.reason.isEmpty());
}

void tst_extract::libreOfficeFallback()
{
    FQ_REQUIRE_SERVICE(HaveTool(u"soffice"_s), "soffice");
    // The spreadsheet read by LibreOffice as the fallback does: every sheet, only A1:Z500.
    const xExtractResult r =
        ExtractWithLibreOffice(DataFile(u"cells.xls"_s), u"xls"_s, xContentKind::Sheet, work_.path(), {});
    QVERIFY2(r.ok, qPrintable(r.reason));
    const QStringList cells = r.text.split(u'\n');
    QVERIFY2(cells.contains(u"needle"_s) && cells.contains(u"zcorner"_s), qPrintable(r.text));
    QVERIFY(!r.text.contains(u"beyondrow"_s) && !r.text.contains(u"beyondcol"_s));
    // And a word-processor document as text, its byte-order mark gone.
    const xExtractResult t =
        ExtractWithLibreOffice(DataFile(u"letter.doc"_s), u"doc"_s, xContentKind::Word, work_.path(), {});
    QVERIFY2(t.ok, qPrintable(t.reason));
    QVERIFY(t.text.startsWith(u"Quarterly report"_s));
}

void tst_extract::helperBatch()
{
    QVERIFY2(!ExtractHelperPath().isEmpty(), "folioquell-extract is not built");
    // Jobs carry an id, a compressed flag, the class and the bytes; the locked PDF sits between
    // two good documents.
    QList<xExtractJob> jobs{{1, false, u"Word.Document.12"_s,
                             StoredObject(u"Word.Document.12"_s, Docx({u"Alpha"_s}), u"a.docx"_s)},
                            {2, false, u"PVX.PDF.1"_s, ReadFile(DataFile(u"locked.pdf"_s))},
                            {3, false, u"PVX.PDF.1"_s, Pdf({u"Bravo"_s})}};
    QList<xExtractOutcome> outcomes;
    RunExtractBatch(jobs, {}, [&](xExtractOutcome &&o) { outcomes.append(std::move(o)); });
    // One outcome per job, in job order, so a failing job does not stop the ones after it.
    QCOMPARE(outcomes.size(), 3);
    QCOMPARE(outcomes[0].doc_id, 1);
    QVERIFY(outcomes[0].result.ok && outcomes[0].result.text.contains(u"Alpha"_s));
    QVERIFY(!outcomes[1].result.ok);
    QVERIFY(outcomes[2].result.ok && outcomes[2].result.text.contains(u"Bravo"_s));
}

void tst_extract::helperTimeOut()
{
    // A document whose main part unpacks to millions of small elements: seconds of processor time, so
    // the helper is stopped on it; the documents after it are still extracted.
    QByteArray huge = "<w:document xmlns:w=\"w\"><w:body>";
    // The element is 49 bytes, so one chunk is 49,000 bytes and five elements per copy. Reaching
    // 150 MiB takes 3,210 chunks, about 16 million elements.
    const QByteArray para = QByteArray("<w:p><w:r><w:tab/><w:t>a</w:t><w:br/></w:r></w:p>").repeated(1000);
    // Reserving the whole size first avoids reallocating on every append.
    huge.reserve(160 * 1024 * 1024);
    while (huge.size() < 150 * 1024 * 1024)
        huge += para;
    huge += "</w:body></w:document>";
    const QByteArray docx = Zip({{u"word/document.xml"_s, huge}});
    // The plain XML is released once it is packed, so only the zip is held while the batch runs.
    huge.clear();
    QList<xExtractJob> jobs{
        {1, false, u"Word.Document.12"_s, StoredObject(u"Word.Document.12"_s, docx, u"a.docx"_s)},
        {2, false, u"PVX.PDF.1"_s, Pdf({u"Charlie"_s})}};
    xExtractLimits limits;
    // One second of processor time is far less than this document needs.
    limits.cpu_seconds = 1;
    QList<xExtractOutcome> outcomes;
    RunExtractBatch(jobs, limits, [&](xExtractOutcome &&o) { outcomes.append(std::move(o)); });
    QCOMPARE(outcomes.size(), 2);
    QVERIFY(!outcomes[0].result.ok);
    // The reason must say that processor time ran out, not report some other failure.
    QVERIFY2(outcomes[0].result.reason.contains(u"processor time"_s), qPrintable(outcomes[0].result.reason));
    // The job after the stopped one must still be extracted.
    QVERIFY(outcomes[1].result.ok && outcomes[1].result.text.contains(u"Charlie"_s));
}

// No GUI application is needed for these tests.
QTEST_GUILESS_MAIN(tst_extract)
#include "tst_extract.moc"
