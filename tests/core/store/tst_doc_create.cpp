// Tests of creating documents: importing images, PDFs and other files with their three rows, the entry's
// fields and icons, the import order, and that a failing file leaves no row. On SQLite, PostgreSQL, MariaDB.
// needs: servers
#include "core/db/kinds.h"
#include "core/shell/errors.h"
#include "core/store/doc_templates.h"
#include "core/store/ico_format.h"
#include "core/store/image_codec.h"
#include "support/office_fixtures.h"
#include "support/pdf_fixture.h"
#include "support/store_test_util.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray MakePdf(const QString &path)
{
    // Returns the bytes of the PDF written at path in dark blue; entryRow looks for that blue in
    // the icon.
    return WriteColourPagePdf(path, Qt::darkBlue);
}

void SetModified(const QString &path, const QDateTime &when)
{
    // The file is opened for writing so its modification time can be set. Any failure ends the
    // whole run through qFatal, since the date checks after it would mean nothing.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// The luminance table of a baseline JPEG at quality 90 begins 3 2 2 3 2 2 3 3 (the standard table,
// scaled by 20 %, in zigzag order).
const QByteArray kQuality90Luma = QByteArray::fromHex("ffdb00430003020203020203");

} // namespace

// Every file lives under scratch_, which QTemporaryDir deletes along with the test object.
class tst_doc_create : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    QString dir(const TestSource &s) const
    {
        // Each call makes a new folder named after the source plus a running count, such as
        // <name>_1 and then <name>_2, so rows and tests never share files. files_ is mutable
        // because this method is const, and parallelImportMatchesSerial bumps the same counter.
        const QString d = scratch_.filePath(s.name + u'_' + QString::number(++files_));
        QDir().mkpath(d);
        return d;
    }
    mutable int files_ = 0;

private slots:
    // Test mode points QStandardPaths at test locations, so the imports write nothing into the
    // user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each data function adds one row per test source under the scratch folder, so the test runs
    // on every engine.
    void importByKind_data() { AddTestSourceRows(scratch_.path()); }
    void importByKind();
    void entryRow_data() { AddTestSourceRows(scratch_.path()); }
    void entryRow();
    void whiteLetterIconShowsPage();
    void importOrder_data() { AddTestSourceRows(scratch_.path()); }
    void importOrder();
    void parallelImportMatchesSerial_data();
    void parallelImportMatchesSerial();
    void failureLeavesNoRows_data() { AddTestSourceRows(scratch_.path()); }
    void failureLeavesNoRows();
    void embeddedObjects_data() { AddTestSourceRows(scratch_.path()); }
    void embeddedObjects();
    void fromClass_data() { AddTestSourceRows(scratch_.path()); }
    void fromClass();
    void fromScanner_data() { AddTestSourceRows(scratch_.path()); }
    void fromScanner();
};

void tst_doc_create::importByKind()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    const QString d = dir(source);
    const QImage picture = TestPicture(80, 60);
    QByteArray png_bytes;
    {
        QBuffer b(&png_bytes);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, "PNG");
    }
    // A folder named like a bitmap, to check that its extension does not choose the format of the
    // files inside it.
    QDir().mkpath(d + u"/photos.bmp"_s);
    const QByteArray text = "not a PDF, but named like one\n";
    struct Case
    {
        QString path;
        QByteArray bytes;
        QString name;
    };
    const QList<Case> cases = {
        {d + u"/scan.png"_s, png_bytes, u"PVX.Image.1"_s},
        // ".jpeg" names no format: the content decides (here it is PNG).
        {d + u"/photo.jpeg"_s, png_bytes, u"PVX.Image.1"_s},
        // Only the file name's last extension counts, not a folder's or an earlier one.
        {d + u"/photos.bmp/scan.png"_s, png_bytes, u"PVX.Image.1"_s},
        {d + u"/photos.bmp/letter.doc"_s, text, u"Word.Document.8"_s},
        {d + u"/report.txt.pdf"_s, text, u"PVX.PDF.1"_s},
        {d + u"/Holiday.Gifts.docx"_s, text, u"Word.Document.12"_s},
    };
    // One target serves all cases, so the six documents accumulate in the same fixture.
    xDocTarget t = fx.target(false);
    for (const Case &c : cases) {
        WriteFile(c.path, c.bytes);
        const int id = AddDocumentFromFile(t, c.path, QString(), kTestFolder);
        // The class name stored in doc picks the branch below; the two Word cases check only the
        // name.
        QCOMPARE(fx.docValue(id, u"name"_s).toString(), c.name);
        const QByteArray blob = fx.blob(id);
        if (c.name == u"PVX.PDF.1"_s) {
            // The PDF class keeps the file's bytes unchanged even though they are text. doc_name
            // drops only the last extension, so report.txt.pdf gives report.txt.
            QCOMPARE(blob, c.bytes);
            QCOMPARE(fx.entryValue(id, u"doc_name"_s).toString(), u"report.txt"_s);
            continue;
        }
        if (c.name != u"PVX.Image.1"_s)
            continue;
        // Every image-class case is stored re-encoded as JPEG at quality 90, whatever the source
        // format, and loads back at the picture's 80 by 60 size.
        QVERIFY2(blob.startsWith(QByteArray::fromHex("ffd8ffe0")), qPrintable(c.path));
        QVERIFY2(blob.contains(kQuality90Luma), qPrintable(c.path));
        QVERIFY(fx.saver->LoadDocument(id));
        QCOMPARE(fx.saver->image().size(), picture.size());
    }
}

void tst_doc_create::entryRow()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    const QString path = dir(source) + u"/Annual Report.2020.pdf"_s;
    const QByteArray pdf = MakePdf(path);
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    // This modification time must come back in both d_created and d_modified of the entry.
    SetModified(path, when);

    xDocTarget t = fx.target(true);
    // The quote and the non-ASCII letter check that notes reach every driver without quoting
    // damage or lost characters.
    const QString notes = u"Notes with a 'quote' and ü"_s;
    const int id = AddDocumentFromFile(t, path, notes, kTestFolder);
    QVERIFY(id > 0);
    // One doc row and one referenc row, the latter tying the new identifier to kTestFolder.
    QCOMPARE(fx.count(u"doc"_s), 1);
    QCOMPARE(fx.count(u"referenc"_s), 1);
    QCOMPARE(QueryValue(fx.link(), u"select folder_id from referenc where doc_id=%1"_s.arg(id)).toInt(),
             kTestFolder);

    // The entry is read through the program's own dataset over doc_refs, so field names and types
    // are those the program sees.
    xPVXDataSet e(fx.db->ds_docs()->kind());
    e.SetConnection(fx.db->Link());
    e.SetSQL(u"select * from doc_refs where doc_id=%1"_s.arg(id));
    e.Open();
    QCOMPARE(e.RecordCount(), 1);
    QCOMPARE(e.FieldByName(u"folder_id"_s).AsInteger(), kTestFolder);
    // Only the final extension is removed, so Annual Report.2020.pdf becomes Annual Report.2020.
    QCOMPARE(e.FieldByName(u"doc_name"_s).AsString(), u"Annual Report.2020"_s);
    QCOMPARE(e.FieldByName(u"doc_type"_s).AsString(), u"PDF Document"_s);
    QCOMPARE(e.FieldByName(u"notes"_s).AsString(), notes);
    QCOMPARE(e.FieldByName(u"d_created"_s).AsDateTime(), when);
    QCOMPARE(e.FieldByName(u"d_modified"_s).AsDateTime(), when);
    QCOMPARE(e.FieldByName(u"compressed"_s).AsInteger(), 1);
    // doc_size is the size of the stored blob, not of the file on disk.
    QCOMPARE(e.FieldByName(u"doc_size"_s).AsInteger(), int(fx.blob(id).size()));
    QCOMPARE(e.FieldByName(u"printable"_s).AsInteger(), 0);
    // The first page's picture, in both icon sizes.
    const QImage large = DecodeIco(e.FieldByName(u"l_icon"_s).AsBytes());
    const QImage small = DecodeIco(e.FieldByName(u"s_icon"_s).AsBytes());
    QCOMPARE(large.size(), QSize(kLargeIconSide, kLargeIconSide));
    QCOMPARE(small.size(), QSize(kSmallIconSide, kSmallIconSide));
    // The pixel at 16,16 must be strongly blue, the colour MakePdf painted, so the icon is drawn
    // from the page's content.
    const QColor middle = large.pixelColor(16, 16);
    QVERIFY2(middle.blue() > 100 && middle.red() < 40 && middle.green() < 40, qPrintable(middle.name()));

    QVERIFY(fx.saver->LoadDocument(id));
    // The file written out for viewing holds the original PDF bytes, so whatever was done to them
    // on storing is undone.
    QFile shown(fx.saver->work_file());
    QVERIFY(shown.open(QIODevice::ReadOnly));
    QCOMPARE(shown.readAll(), pdf);
}

// A letter (black lines on a white page) gets an icon a white list shows: the page's edge and its lines.
void tst_doc_create::whiteLetterIconShowsPage()
{
    // Runs on the first test source only.
    const TestSource source = AllTestSources(scratch_.path()).first();
    StoreFixture fx(source);
    const QString path = dir(source) + u"/letter.pdf"_s;
    {
        QPdfWriter writer(path);
        // At 300 dpi the forty lines run from y 300 to 300 + 39 * 60 = 2640, about 8.8 inches down
        // the page.
        writer.setResolution(300);
        QPainter p(&writer);
        QFont font = p.font();
        font.setPointSize(11);
        p.setFont(font);
        for (int line = 0; line < 40; ++line)
            p.drawText(200, 300 + line * 60, u"Please bring the blue folder to the meeting on Tuesday."_s);
    }
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    const QImage icon =
        DecodeIco(fx.entryValue(id, u"l_icon"_s).toByteArray()).convertToFormat(QImage::Format_ARGB32);
    // The page is narrower than the icon: its left edge is the first opaque column.
    int left = 0;
    // Row 16 is scanned from the left for the first pixel that is at least half opaque, which is
    // where the page begins inside the icon.
    while (left < icon.width() && qAlpha(icon.pixel(left, 16)) < 128)
        ++left;
    QVERIFY(left < icon.width() / 2);
    // The edge pixel must be darker than near-white, so the page stands out on a white list.
    QVERIFY2(qGray(icon.pixel(left, 16)) < 225, "the page's edge does not show");
    int darkest = 255;
    // Rows 4 to 13 are searched 3 pixels inside both page edges; the right bound mirrors left, so
    // a width of 32 and a left of 6 give x from 9 to 22. A pixel darker than 225 grey shows the
    // text lines survived the scaling.
    for (int y = 4; y < 14; ++y)
        for (int x = left + 3; x < icon.width() - left - 3; ++x)
            darkest = std::min(darkest, qGray(icon.pixel(x, y)));
    QVERIFY2(darkest < 225, qPrintable(u"the lines do not show (darkest %1)"_s.arg(darkest)));
}

void tst_doc_create::importOrder()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    const QString d = dir(source);
    QStringList paths;
    // WriteFile returns the path it wrote, so paths holds first, second, third in that order.
    for (const char *name : {"first", "second", "third"})
        paths.append(WriteFile(d + u'/' + QLatin1String(name) + u".txt"_s, name));
    xDocTarget t = fx.target(false);
    QStringList failed;
    const QList<int> ids = ImportFiles(t, paths, QString(), kTestFolder,
                                       [&](const QString &p, const QString &) { failed << p; });
    QVERIFY(failed.isEmpty());
    QCOMPARE(ids.size(), 3);
    // The identifiers are consecutive, yet the smallest names "third" and the largest "first", so
    // the last path in the list gets the lowest identifier.
    QCOMPARE(ids[1], ids[0] + 1);
    QCOMPARE(ids[2], ids[0] + 2);
    QCOMPARE(fx.entryValue(ids[0], u"doc_name"_s).toString(), u"third"_s);
    QCOMPARE(fx.entryValue(ids[2], u"doc_name"_s).toString(), u"first"_s);
}

void tst_doc_create::parallelImportMatchesSerial_data()
{
    // Two fresh databases of each engine: one imported into serially, one in parallel.
    QTest::addColumn<TestSource>("serial");
    QTest::addColumn<TestSource>("parallel");
    const QList<TestSource> a = AllTestSources(scratch_.path()), b = AllTestSources(scratch_.path());
    // Each row is named after its source and pairs the i-th database of both lists; the loop stops
    // at the shorter list.
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        QTest::newRow(qPrintable(a[i].name)) << a[i] << b[i];
}

void tst_doc_create::parallelImportMatchesSerial()
{
    FQ_FETCH_SOURCE(serial);
    FQ_FETCH_SOURCE(parallel);
    // Files of every kind, of very different preparation costs, so the workers finish out of order; one
    // file in the middle fails.
    const QString d = scratch_.filePath(u"parallel_"_s + QString::number(++files_));
    QDir().mkpath(d);
    QStringList paths;
    for (int i = 0; i < 12; ++i) {
        const QString stem = d + u"/f%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        // i % 4 picks the kind, three files of each: PNGs widening from 400 pixels by 50 per file,
        // PDFs, small JPEGs at quality 80, and .odt files of 1000 * i copies of one letter (i = 3
        // gives 3000 'd's).
        switch (i % 4) {
        case 0: {
            QImage picture(400 + 50 * i, 300, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 30, 200, 200));
            QVERIFY(picture.save(stem + u".png"_s));
            paths.append(stem + u".png"_s);
            break;
        }
        case 1:
            MakePdf(stem + u".pdf"_s);
            paths.append(stem + u".pdf"_s);
            break;
        case 2: {
            QImage photo(64, 48, QImage::Format_RGB32);
            photo.fill(QColor::fromHsv(i * 20, 100, 250));
            QVERIFY(photo.save(stem + u".jpg"_s, "JPEG", 80));
            paths.append(stem + u".jpg"_s);
            break;
        }
        default:
            paths.append(WriteFile(stem + u".odt"_s, QByteArray(1000 * i, char('a' + i))));
            break;
        }
        // Each file gets its own minute, so the entries' times differ and any mix-up of files
        // shows in the dump.
        SetModified(paths.last(), QDateTime(QDate(2024, 5, 1), QTime(12, i)));
    }
    // broken.png goes in at index 6, making 13 paths with the failing file in the middle.
    paths.insert(6, WriteFile(d + u"/broken.png"_s, "this is no picture"));

    // Imports every path into a fresh fixture and dumps the result as text: identifiers, failures,
    // the order files were stored in, and every row of four tables with bytes as hex. QCOMPARE
    // then shows any difference line by line.
    auto import = [&](const TestSource &source, int workers) {
        StoreFixture fx(source);
        xDocTarget t = fx.target(true);
        QStringList stored_order, failed;
        const xBatchImportResult r = ImportFilesInBatches(
            t, paths, u"notes"_s, kTestFolder, [&](const QString &p, int) { stored_order << p; },
            [&](const QString &p, const QString &) { failed << p; }, {}, workers);
        QStringList ids;
        for (int id : r.ids)
            ids << QString::number(id);
        QStringList dump;
        dump << u"ids %1 failed %2"_s.arg(ids.join(u' '), failed.join(u' '));
        dump << stored_order;
        for (const QString &sql :
             {u"select id, name, doc_type, compressed, document from doc order by id"_s,
              u"select * from doc_refs order by doc_id"_s, u"select * from referenc order by doc_id"_s,
              u"select doc_id from doc_icon_work order by doc_id"_s}) {
            QSqlQuery q = fx.link().Exec(sql);
            while (q.next()) {
                QStringList row;
                for (int c = 0; c < q.record().count(); ++c) {
                    const QVariant v = q.value(c);
                    row << (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                : v.toString());
                }
                dump << row.join(u'|');
            }
        }
        return dump;
    };
    // The same paths imported with -1 and with 2 workers must leave the same identifiers, order
    // and rows.
    const QStringList one = import(serial, -1);
    const QStringList two = import(parallel, 2);
    QCOMPARE(two, one);
    // Only broken.png fails, so the header line ends with its path. The dump holds 1 + 12 + 3 * 12
    // + 6 = 55 lines: the header, 12 stored paths, 12 rows in each of three tables, and 6 icon
    // work rows.
    QVERIFY(one.first().endsWith(u"failed "_s + paths[6]));
    // The three PDFs and three photos (no embedded thumbnail) are noted for their icons.
    QCOMPARE(one.size(), 1 + 12 + 3 * 12 + 6);
}

void tst_doc_create::failureLeavesNoRows()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    const QString d = dir(source);
    const QString good = WriteFile(d + u"/good.txt"_s, "good");
    const QString broken = WriteFile(d + u"/broken.png"_s, "this is no picture");
    const QString missing = d + u"/missing.odt"_s;
    const QString missing_pdf = d + u"/missing.pdf"_s;
    xDocTarget t = fx.target(false);

    // Files that cannot be read or decoded: each reported, the others imported, no identifier used.
    QStringList failed;
    // The paths go in as missing_pdf, missing, good, broken, and the failures come back in the
    // reverse order. good receiving identifier 1 shows that the failing files took none.
    const QList<int> ids = ImportFiles(t, {missing_pdf, missing, good, broken}, QString(), kTestFolder,
                                       [&](const QString &p, const QString &message) {
                                           // Every failure must come with a message.
                                           QVERIFY(!message.isEmpty());
                                           failed << p;
                                       });
    QCOMPARE(failed, (QStringList{broken, missing, missing_pdf}));
    QCOMPARE(ids, QList<int>{1});
    QCOMPARE(fx.count(u"doc"_s), 1);
    QCOMPARE(fx.count(u"doc_refs"_s), 1);
    QCOMPARE(fx.count(u"referenc"_s), 1);

    // A failure after the doc row was written takes that row back with it.
    fx.link().Exec(u"drop table doc_refs"_s);
    QVERIFY_THROWS_EXCEPTION(xError, AddDocumentFromFile(t, good, QString(), kTestFolder));
    // The counts stay at 1, so the doc and referenc rows of the failed attempt are gone. doc_refs
    // no longer exists to be counted.
    QCOMPARE(fx.count(u"doc"_s), 1);
    QCOMPARE(fx.count(u"referenc"_s), 1);

    // No identifier to be had: nothing is stored under -1 or anything else.
    fx.link().Exec(u"delete from counters"_s);
    QVERIFY_THROWS_EXCEPTION(xError, AddDocumentFromFile(t, good, QString(), kTestFolder));
    QCOMPARE(fx.count(u"doc"_s), 1);
    QCOMPARE(fx.count(u"referenc"_s), 1);
}

void tst_doc_create::embeddedObjects()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    const QString d = dir(source);
    struct Case
    {
        QString file;
        QByteArray bytes;
        QString progId;
        QString type;
    };
    // Each file is stored as an embedded object of the listed class, with the listed type name.
    // data.xyz is built with an explicit length of 12 because its first byte is zero and would
    // otherwise end the string.
    const QList<Case> cases = {
        // Not a compound file, so the bytes are packaged under the extension's class.
        {u"letter.doc"_s, "{\\rtf1 saved as .doc}", u"Word.Document.8"_s, u"Word 97-2003 Document"_s},
        {u"letter.docx"_s, EmptyDocument(xTemplateKind::Docx), u"Word.Document.12"_s, u"Word Document"_s},
        {u"letter.odt"_s, EmptyDocument(xTemplateKind::Odt), u"LibreOffice.WriterDocument.1"_s,
         u"OpenDocument Text"_s},
        {u"data.xyz"_s, QByteArray("\x00\x01\x02 binary \xff", 12), u"Package"_s, u"Package"_s},
    };
    // Every case is stored twice, without and then with compression, and must give back the same
    // native bytes both times. The second pass rewrites the files in place.
    for (bool compress : {false, true}) {
        xDocTarget t = fx.target(compress);
        for (const Case &c : cases) {
            const QString path = WriteFile(d + u'/' + c.file, c.bytes);
            const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
            QCOMPARE(fx.docValue(id, u"name"_s).toString(), c.progId);
            QCOMPARE(fx.entryValue(id, u"doc_type"_s).toString(), c.type);
            QCOMPARE(DecodeIco(fx.entryValue(id, u"s_icon"_s).toByteArray()).size(),
                     QSize(kSmallIconSide, kSmallIconSide));
            QVERIFY(fx.saver->LoadDocument(id));
            QCOMPARE(fx.saver->kind(), DocumentKind::Ole);
            QCOMPARE(fx.saver->class_name(), c.progId);
            QCOMPARE(fx.saver->object().NativeBytes(), c.bytes);
        }
    }
}

void tst_doc_create::fromClass()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    xDocTarget t = fx.target(true);
    // Stores the class's empty document; printable becomes 1 when the last argument is left out.
    const int id =
        AddDocumentFromClass(t, u"Budget"_s, u"for May"_s, u"LibreOffice.CalcDocument.1"_s, kTestFolder);
    QCOMPARE(fx.docValue(id, u"name"_s).toString(), u"LibreOffice.CalcDocument.1"_s);
    QCOMPARE(fx.entryValue(id, u"doc_name"_s).toString(), u"Budget"_s);
    QCOMPARE(fx.entryValue(id, u"doc_type"_s).toString(), u"OpenDocument Spreadsheet"_s);
    QCOMPARE(fx.entryValue(id, u"printable"_s).toInt(), 1);
    QCOMPARE(fx.count(u"referenc"_s), 1);
    QVERIFY(fx.saver->LoadDocument(id));
    // The empty spreadsheet (its parts: the package's time stamps are those of the moment it was made).
    QCOMPARE(fq_office::Unzip(fx.saver->object().NativeBytes()),
             fq_office::Unzip(EmptyDocument(xTemplateKind::Ods)));
    // Guards against comparing two empty results, which would pass without checking anything.
    QVERIFY(!fq_office::Unzip(EmptyDocument(xTemplateKind::Ods)).isEmpty());

    // A class with no empty document (the catch-all Package) stores nothing.
    QVERIFY_THROWS_EXCEPTION(xError,
                             AddDocumentFromClass(t, u"Deck"_s, QString(), u"Package"_s, kTestFolder));
    // The counts stay at the one earlier document, so the failed Package call left no row.
    QCOMPARE(fx.count(u"doc"_s), 1);
    QCOMPARE(fx.count(u"doc_refs"_s), 1);

    // A quick document's entry records 0 in printable.
    const int quick = AddDocumentFromClass(t, u"Sheet"_s, QString(), u"Excel.Sheet.12"_s, kTestFolder, 0);
    QCOMPARE(fx.entryValue(quick, u"printable"_s).toInt(), 0);
    QCOMPARE(fx.entryValue(quick, u"doc_type"_s).toString(), u"Excel Worksheet"_s);
}

void tst_doc_create::fromScanner()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    xDocTarget t = fx.target(true);
    // A scanned page: JPEG at quality 90 and never compressed, while the entry records the setting.
    const QImage page = TestPicture(200, 260);
    const int id = AddDocumentFromScanner(t, u"Scan"_s, u"page one"_s, kTestFolder, page);
    QCOMPARE(fx.docValue(id, u"name"_s).toString(), u"PVX.Image.1"_s);
    QCOMPARE(fx.docValue(id, u"compressed"_s).toInt(), 0);
    // The blob equals EncodeJpeg of the page, so the stored bytes are the encoder's output
    // unchanged.
    QCOMPARE(fx.blob(id), EncodeJpeg(page));
    QVERIFY(fx.blob(id).contains(kQuality90Luma));
    QCOMPARE(fx.entryValue(id, u"compressed"_s).toInt(), 1);
    QCOMPARE(fx.entryValue(id, u"doc_type"_s).toString(), u"Image"_s);
    QCOMPARE(fx.entryValue(id, u"notes"_s).toString(), u"page one"_s);
    QCOMPARE(fx.entryValue(id, u"printable"_s).toInt(), 0);
    QVERIFY(!fx.entryValue(id, u"s_icon"_s).toByteArray().isEmpty());

    // Scanned pages as one PDF document, stored as its bytes.
    const QByteArray pdf = MakePdf(dir(source) + u"/scan.pdf"_s);
    // Takes the PDF bytes and the page picture; the stored blob is the PDF bytes as given.
    const int pdf_id = AddScannedPdf(t, u"Contract"_s, {}, kTestFolder, pdf, page);
    QCOMPARE(fx.docValue(pdf_id, u"name"_s).toString(), u"PVX.PDF.1"_s);
    QCOMPARE(fx.blob(pdf_id), pdf);
    QCOMPARE(fx.entryValue(pdf_id, u"doc_type"_s).toString(), u"PDF Document"_s);
    // Two references, one for each document stored so far.
    QCOMPARE(fx.count(u"referenc"_s), 2);

    // Scanning right after previewing a PDF stores the scanned picture, not the PDF.
    QVERIFY(fx.saver->LoadDocument(pdf_id));
    const int after_pdf = AddDocumentFromScanner(t, u"Next"_s, {}, kTestFolder, page);
    QCOMPARE(fx.docValue(after_pdf, u"name"_s).toString(), u"PVX.Image.1"_s);
    QCOMPARE(fx.blob(after_pdf), EncodeJpeg(page));

    // No picture: nothing stored.
    QVERIFY_THROWS_EXCEPTION(xError, AddDocumentFromScanner(t, u"Empty"_s, {}, kTestFolder, QImage()));
    // The three earlier documents remain, so the failed call added neither a doc row nor an entry
    // row.
    QCOMPARE(fx.count(u"doc"_s), 3);
    QCOMPARE(fx.count(u"doc_refs"_s), 3);
}

// QTEST_MAIN rather than the GUI-less form, as these tests paint text and images.
QTEST_MAIN(tst_doc_create)
#include "tst_doc_create.moc"
