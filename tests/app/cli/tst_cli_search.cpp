// Tests of folioquell-cli search and reindex run as a process: a word inside a PDF, a .docx, an .odt, a
// spreadsheet cell, a text file, a presentation and a picture's recognised text found among other
// documents, the options, the folder restriction, reindex, and the texts an import extracts itself.
#include "core/db/db_link.h"
#include "core/db/text_table.h"
#include "core/ocr/text_recognition.h"
#include "core/search/text_store.h"
#include "support/cli_process.h"
#include "support/office_fixtures.h"
#include "support/test_sources.h"
#include "support/text_page.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace fq_office;

class tst_cli_search : public QObject
{
    Q_OBJECT
    QTemporaryDir home_;
    QString db_;

    // Same prepending as in the other CLI tests: every call runs against db_ with "--local".
    CliResult Run(QStringList args)
    {
        args.prepend(db_);
        args.prepend(u"--local"_s);
        return RunCliProcess(home_, args);
    }
    // qFatal stops the whole run if the file cannot be written in full, so no test ever imports a
    // partial file.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = home_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The identifiers the search prints, in order.
    QStringList Ids(const QStringList &args)
    {
        // A failing search only logs its error; the identifiers are still returned, so the failure
        // shows as a mismatch in the compared list.
        const CliResult r = Run(QStringList{u"search"_s} + args);
        if (r.status != 0)
            qWarning("%s", qPrintable(r.err));
        QStringList ids;
        for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts))
            ids.append(line.section(u'\t', 0, 0));
        return ids;
    }

private slots:
    void initTestCase();
    void search_data();
    void search();
    void reindex();
    void importExtracts();
};

void tst_cli_search::initTestCase()
{
    db_ = home_.filePath(u"db"_s);
    QCOMPARE(Run({u"create-db"_s}).status, 0);
    const QString top = Run({u"mkdir"_s, u"0"_s, u"Top"_s}).out.trimmed();
    const QString sub = Run({u"mkdir"_s, top, u"Sub"_s}).out.trimmed();
    const QString deep = Run({u"mkdir"_s, sub, u"Deep"_s}).out.trimmed();
    // The data rows use "--folder 1" for Top and expect Deep to be two levels below it; this holds
    // only if the folders are numbered 1, 2 and 3 in creation order, which this check confirms.
    QCOMPARE(deep, u"3"_s);
    // Documents 1..5 in Top (in the order given), 6 in Deep.
    const QStringList files{WriteFile(u"report.pdf"_s, Pdf({u"Flamingo colony count"_s})),
                            WriteFile(u"memo.docx"_s, Docx({u"The flamingo budget"_s})),
                            WriteFile(u"notes.odt"_s, Odt({u"Heron and Flamingo"_s})),
                            WriteFile(u"sheet.xlsx"_s, Xlsx({{{u"C3"_s, u"flamingos: 12"_s}}})),
                            WriteFile(u"flamingo picture.txt"_s, "a text file read as one")};
    QStringList args{u"import"_s, u"--folder"_s, top};
    // One import of the five files in the order listed is expected to number them 1 to 5, as
    // search_data relies on.
    QCOMPARE(Run(args + files).status, 0);
    QCOMPARE(Run({u"import"_s, u"--folder"_s, deep, WriteFile(u"deep.docx"_s, Docx({u"a flamingo below"_s}))})
                 .status,
             0);
    // Document 7, a picture, is recognised by the import (the settings' default) when Tesseract is there.
    const QString picture = home_.filePath(u"scan.png"_s);
    QVERIFY(PageWithText(u"Pelican feeding schedule"_s).save(picture, "PNG"));
    // The picture must be document 7 whether or not its text can be recognised.
    QCOMPARE(Run({u"import"_s, u"--folder"_s, top, picture}).out.trimmed(), u"7"_s);
    // Document 8, slides with notes.
    QCOMPARE(Run({u"import"_s, u"--folder"_s, top,
                  WriteFile(u"talk.pptx"_s, PptxWithNotes({{u"Osprey nesting"_s, u"Kestrel remarks"_s}}))})
                 .out.trimmed(),
             u"8"_s);
}

void tst_cli_search::search_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("ids");
    // report.pdf is 1, memo.docx 2, notes.odt 3, sheet.xlsx 4, "flamingo picture.txt" 5, deep.docx 6.
    QTest::newRow("names only") << QStringList{u"flamingo"_s} << QStringList{u"5"_s};
    // An uppercase query still finds mixed-case text, so searches ignore case by default; 5 comes
    // in through its name, and 6 is found because no folder is given.
    QTest::newRow("every content kind") << QStringList{u"--word"_s, u"--excel"_s, u"--pdf"_s, u"FLAMINGO"_s}
                                        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s};
    // With names off and only --word, only notes.odt holds "Flamingo" with a capital F; report.pdf
    // has one too but is a PDF.
    QTest::newRow("case-sensitive") << QStringList{u"--word"_s, u"--case-sensitive"_s, u"--no-name"_s,
                                                   u"Flamingo"_s}
                                    << QStringList{u"3"_s};
    // With names off, 5 drops out, since its text lacks the word.
    QTest::newRow("whole words") << QStringList{u"--word"_s, u"--whole-words"_s, u"--no-name"_s,
                                                u"flamingo"_s}
                                 << QStringList{u"2"_s, u"3"_s, u"6"_s};
    // "flamingos" in C3 is neither the whole word nor in this case, yet 4 is found: these options
    // do not narrow spreadsheet cells; 5 matches by name.
    QTest::newRow("spreadsheet ignores case and words")
        << QStringList{u"--excel"_s, u"--whole-words"_s, u"FLAMINGO"_s} << QStringList{u"4"_s, u"5"_s};
    // Folder 1 alone leaves out 6, which lies in Deep.
    QTest::newRow("folder without subfolders")
        << QStringList{u"--word"_s, u"--folder"_s, u"1"_s, u"flamingo"_s}
        << QStringList{u"2"_s, u"3"_s, u"5"_s};
    QTest::newRow("folder with subfolders at every depth")
        << QStringList{u"--word"_s, u"--folder"_s, u"1"_s, u"--subfolders"_s, u"flamingo"_s}
        << QStringList{u"2"_s, u"3"_s, u"5"_s, u"6"_s};
    QTest::newRow("nothing") << QStringList{u"--pdf"_s, u"albatross"_s} << QStringList{};
    QTest::newRow("images") << QStringList{u"--images"_s, u"pelican"_s} << QStringList{u"7"_s};
    // The recognised picture text is searched only when --images is given.
    QTest::newRow("images not asked")
        << QStringList{u"--word"_s, u"--excel"_s, u"--pdf"_s, u"pelican"_s} << QStringList{};
    QTest::newRow("a text file's text")
        << QStringList{u"--word"_s, u"--no-name"_s, u"read as one"_s} << QStringList{u"5"_s};
    QTest::newRow("a slide") << QStringList{u"--presentations"_s, u"osprey"_s} << QStringList{u"8"_s};
    // "kestrel" appears only in the slide's notes, so notes are searched with the slides.
    QTest::newRow("a slide's notes") << QStringList{u"--presentations"_s, u"--whole-words"_s, u"kestrel"_s}
                                     << QStringList{u"8"_s};
    QTest::newRow("presentations not asked")
        << QStringList{u"--word"_s, u"--excel"_s, u"--pdf"_s, u"osprey"_s} << QStringList{};
}

void tst_cli_search::search()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, ids);
    // Rows searching recognised picture text depend on Tesseract's language data.
    FQ_REQUIRE_SERVICE(!args.contains(u"--images"_s) || OcrAvailable(), "Tesseract's language data");
    QCOMPARE(Ids(args), ids);
}

void tst_cli_search::reindex()
{
    // Without --all, nothing is expected to be left to extract, since the imports in initTestCase
    // already did it.
    const CliResult again = Run({u"reindex"_s});
    QCOMPARE(again.status, 0);
    QVERIFY2(again.out.startsWith(u"0 documents extracted"_s), qPrintable(again.out));
    // --all extracts again every document that has text, the picture counted only when it can be
    // recognised.
    const CliResult all = Run({u"reindex"_s, u"--all"_s});
    QCOMPARE(all.status, 0);
    // Seven documents with text to extract, and the picture when its text can be recognised.
    const QString expected = OcrAvailable() ? u"8 documents extracted; 0 documents have no text"_s
                                            : u"7 documents extracted; 0 documents have no text"_s;
    QVERIFY2(all.out.startsWith(expected), qPrintable(all.out));
    // Text extracted again by --all still finds the PDF's word.
    QCOMPARE(Ids({u"--pdf"_s, u"--no-name"_s, u"colony"_s}), QStringList{u"1"_s});
}

void tst_cli_search::importExtracts()
{
    // PDFs imported by the plain and the folder import: their texts are in the database when the commands
    // end, so no search has any to extract.
    QTemporaryDir other;
    // A separate database keeps the counts below apart from the documents the other tests rely on.
    const QString db = other.filePath(u"db"_s);
    auto run = [&](QStringList args) { return RunCliProcess(home_, QStringList{u"--local"_s, db} + args); };
    QCOMPARE(run({u"create-db"_s}).status, 0);
    const QString folder = run({u"mkdir"_s, u"0"_s, u"Inbox"_s}).out.trimmed();
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files.append(
            WriteFile(u"letter%1.pdf"_s.arg(i), Pdf({u"Letter number %1 about the harbour"_s.arg(i)})));
    QCOMPARE(run(QStringList{u"import"_s, u"--folder"_s, folder} + files).status, 0);
    QDir().mkpath(other.filePath(u"tree/Sub"_s));
    for (const QString &name : {u"tree/a.pdf"_s, u"tree/Sub/b.pdf"_s}) {
        QFile f(other.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Pdf({u"Survey of the dunes"_s}));
    }
    // Two PDFs through the folder import, after three through the plain import: five texts in all.
    QCOMPARE(run({u"import"_s, u"--folder"_s, u"0"_s, u"--recursive"_s, other.filePath(u"tree"_s)}).status,
             0);

    const std::shared_ptr<xDbLink> link = xDbLink::Private(DataSourceType::Local, db);
    // The database is read directly: no text work is left pending for the extracted content kinds.
    QVERIFY(PendingTextWork(*link, ExtractedContentKinds(), false).isEmpty());
    QCOMPARE(CountTexts(*link, kTextOk), 5);
    const QVector<xTextEntry> entries = LoadTextEntries(*link, std::nullopt, true, false);
    QCOMPARE(entries.size(), 5);
    // The test expects the stored body to be the first letter's text followed by "\n\n\f".
    QCOMPARE(entries.first().body, u"Letter number 0 about the harbour\n\n\f"_s);
}

// QTEST_MAIN sets up a GUI application object instead of the GUI-less one the other CLI tests use.
QTEST_MAIN(tst_cli_search)
#include "tst_cli_search.moc"
