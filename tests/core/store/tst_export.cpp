// Tests of exporting documents to files: every image format by extension, refused extensions, PDFs as
// their full bytes, embedded documents as their native file or their compound file.
// needs: servers
#include "core/shell/errors.h"
#include "core/store/doc_export.h"
#include "core/store/image_codec.h"
#include "support/fault_util.h"
#include "support/store_test_util.h"

#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_export : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    // Every slot writes into this one scratch folder, so the names passed in carry a per-row or
    // per-source prefix to keep rows from overwriting each other's files.
    QString file(const QString &name) const { return scratch_.filePath(name); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void filterExtension();
    void pathWithExtension_data();
    void pathWithExtension();
    void imageFormats_data();
    void imageFormats();
    // One row per test source, so the PDF and object checks run against each database the support
    // code provides.
    void pdfAndObjects_data() { AddTestSourceRows(scratch_.path()); }
    void pdfAndObjects();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
};

void tst_export::filterExtension()
{
    // The extension comes from the pattern after the description, so "*.JPG" yields ".JPG", and an
    // empty filter yields an empty extension.
    QCOMPARE(ExportFilterExtension(u"JPEG Image(*.JPG)|*.JPG|"_s), u".JPG"_s);
    QCOMPARE(ExportFilterExtension(QString()), QString());
}

void tst_export::pathWithExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("path");
    const QString jpg = u"JPG Images(*.JPG)|*.JPG|"_s;
    // The filter's extension is added in lower case only when the name does not already end with
    // it in some letter case: "photo.png" becomes "photo.png.jpg", "xjpg" has no dot before "jpg"
    // and gains ".jpg", and "All Files" or no filter leave the name unchanged.
    QTest::newRow("added in lower case") << u"/tmp/photo"_s << jpg << u"/tmp/photo.jpg"_s;
    QTest::newRow("already there") << u"/tmp/photo.jpg"_s << jpg << u"/tmp/photo.jpg"_s;
    QTest::newRow("in another case") << u"/tmp/PHOTO.JPG"_s << jpg << u"/tmp/PHOTO.JPG"_s;
    QTest::newRow("mixed case") << u"/tmp/photo.Jpg"_s << jpg << u"/tmp/photo.Jpg"_s;
    QTest::newRow("another extension") << u"/tmp/photo.png"_s << jpg << u"/tmp/photo.png.jpg"_s;
    QTest::newRow("dots in the name") << u"/tmp/v1.2 final"_s << jpg << u"/tmp/v1.2 final.jpg"_s;
    QTest::newRow("name ending like it") << u"/tmp/xjpg"_s << jpg << u"/tmp/xjpg.jpg"_s;
    QTest::newRow("all files") << u"/tmp/photo"_s << u"All Files(*.*)|*.*|"_s << u"/tmp/photo"_s;
    QTest::newRow("no filter") << u"/tmp/photo"_s << QString() << u"/tmp/photo"_s;
}

void tst_export::pathWithExtension()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, path);
    QCOMPARE(ExportPathWithExtension(name, filter), path);
}

void tst_export::imageFormats_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QByteArray>("format"); // what the written file must read as
    // The extensions come in mixed letter case; the format column is the image format the written
    // file is read back as, so "tif" and "TIFF" both must yield TIFF data, and an empty format
    // marks an extension that must be refused.
    QTest::newRow("bmp") << u"BMP"_s << QByteArray("bmp");
    QTest::newRow("tif") << u"tif"_s << QByteArray("tiff");
    QTest::newRow("tiff") << u"TIFF"_s << QByteArray("tiff");
    QTest::newRow("jpg") << u"jpg"_s << QByteArray("jpeg");
    QTest::newRow("png") << u"PNG"_s << QByteArray("png");
    QTest::newRow("pcx") << u"pcx"_s << QByteArray("pcx");
    QTest::newRow("tga") << u"TGA"_s << QByteArray("tga");
    QTest::newRow("gif") << u"gif"_s << QByteArray("gif");
    QTest::newRow("unknown") << u"xyz"_s << QByteArray();
}

void tst_export::imageFormats()
{
    QFETCH(QString, ext);
    QFETCH(QByteArray, format);
    // Only the first test source is used here; each row stores the same photo and differs only in
    // the extension it exports to.
    const QList<TestSource> sources = AllTestSources(scratch_.path());
    QVERIFY(!sources.isEmpty());
    StoreFixture fx(sources.first());
    // The stored file is always JPEG, and its name carries the row's extension so rows do not
    // share a file.
    const QString photo = WriteImage(file(ext + u"_photo.jpg"_s), TestPicture(40, 30), "JPEG");
    xDocTarget t = fx.target(true);
    const int id = AddDocumentFromFile(t, photo, QString(), kTestFolder);
    // The target is named like "out_tif.tif", so the export must choose the format from the
    // extension alone.
    const QString target = file(u"out_"_s + ext + u'.' + ext);
    if (format.isEmpty()) {
        // An unknown extension throws, and no partial file may be left at the target.
        QVERIFY_THROWS_EXCEPTION(xError, ExportDocument(*fx.saver, id, target));
        QVERIFY(!QFileInfo::exists(target));
        return;
    }
    QVERIFY(ExportDocument(*fx.saver, id, target));
    QString error;
    // The file is read with the row's format named, so it must really be encoded in that format,
    // not just carry its name.
    const QImage back = LoadImageFile(target, format, &error);
    QVERIFY2(!back.isNull(), qPrintable(error));
    QCOMPARE(back.size(), QSize(40, 30));
    // An id that no added document has makes the export return false instead of throwing.
    QVERIFY(!ExportDocument(*fx.saver, 987654, file(u"none.png"_s)));
}

void tst_export::pdfAndObjects()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    // A two-page PDF, stored compressed.
    const QString pdf = file(source.name + u"_two.pdf"_s);
    {
        // Writer and painter live in this block, so the two-page PDF is finished on disk before it
        // is added.
        QPdfWriter w(pdf);
        QPainter p(&w);
        p.drawText(100, 100, u"one"_s);
        w.newPage();
        p.drawText(100, 100, u"two"_s);
    }
    xDocTarget t = fx.target(true);
    const int pdf_id = AddDocumentFromFile(t, pdf, QString(), kTestFolder);
    // The PDF is stored compressed, yet the export below must give back its original bytes
    // exactly.
    QCOMPARE(fx.docValue(pdf_id, u"compressed"_s).toInt(), 1);
    const QString pdf_out = file(source.name + u"_out.pdf"_s);
    QVERIFY(ExportDocument(*fx.saver, pdf_id, pdf_out));
    QCOMPARE(ReadAll(pdf_out), ReadAll(pdf));

    // The bytes of a new, empty Word.Document.12 object serve as the .docx file to store.
    const QByteArray docx = xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes();
    const QString letter = WriteFile(file(source.name + u"_letter.docx"_s), docx);
    const int doc_id = AddDocumentFromFile(t, letter, QString(), kTestFolder);
    const QString native_out = file(source.name + u"_out.docx"_s);
    // A .docx target gets the object's native bytes unchanged.
    QVERIFY(ExportDocument(*fx.saver, doc_id, native_out));
    QCOMPARE(ReadAll(native_out), docx);
    // Any other extension names the compound-file form.
    const QString compound_out = file(source.name + u"_out.ole"_s);
    QVERIFY(ExportDocument(*fx.saver, doc_id, compound_out));
    // The output starts with the compound-file signature, and loading it gives the same native
    // bytes back.
    QVERIFY(ReadAll(compound_out).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
    QCOMPARE(xOleObject::LoadCompoundFile(ReadAll(compound_out)).NativeBytes(), docx);

    // A file without an extension, and any file kept in a package, export as their own bytes.
    const QByteArray readme_bytes("plain notes\n");
    // The length is given because the data holds a NUL byte, at which a plain C-string constructor
    // would stop.
    const QByteArray data_bytes("\x00\x01 binary \xff", 12);
    const int readme =
        AddDocumentFromFile(t, WriteFile(file(source.name + u"_README"_s), readme_bytes), {}, kTestFolder);
    const int data =
        AddDocumentFromFile(t, WriteFile(file(source.name + u"_data.xyz"_s), data_bytes), {}, kTestFolder);
    const QString readme_out = file(source.name + u"_README_out"_s);
    QVERIFY(ExportDocument(*fx.saver, readme, readme_out));
    QCOMPARE(ReadAll(readme_out), readme_bytes);
    // For a document kept as plain bytes, the target's extension changes nothing: .xyz, .bin or
    // none all get the stored bytes.
    for (const QString &name : {u"_data_out.xyz"_s, u"_data_out.bin"_s, u"_data_out"_s}) {
        QVERIFY(ExportDocument(*fx.saver, data, file(source.name + name)));
        QCOMPARE(ReadAll(file(source.name + name)), data_bytes);
    }
}

void tst_export::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<QString>("source_name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("pdf") << u"doc.pdf"_s << u"pdf"_s;
    QTest::newRow("image as jpg") << u"photo.jpg"_s << u"jpg"_s;
    QTest::newRow("image as png") << u"photo.jpg"_s << u"png"_s;
    QTest::newRow("object native") << u"letter.docx"_s << u"docx"_s;
    QTest::newRow("object compound") << u"letter.docx"_s << u"ole"_s;
}

// A disk that fills up during an export leaves the file it was to replace as it was, and no stray
// temporary file beside it.
void tst_export::fullDiskKeepsOldFile()
{
    QFETCH(QString, source_name);
    QFETCH(QString, ext);
    const QList<TestSource> sources = AllTestSources(scratch_.path());
    StoreFixture fx(sources.first());
    QTemporaryDir out_dir;
    const QString source = out_dir.filePath(source_name);
    if (source_name.endsWith(u".pdf"_s)) {
        QPdfWriter w(source);
        QPainter p(&w);
        p.drawText(100, 100, u"page"_s);
    } else if (source_name.endsWith(u".jpg"_s)) {
        WriteImage(source, TestPicture(200, 150), "JPEG");
    } else {
        WriteFile(source, xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes());
    }
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, source, QString(), kTestFolder);
    const QString target = out_dir.filePath(u"target."_s + ext);
    // The target already exists with known content, so the check after the failed export can tell
    // whether it was touched.
    WriteFile(target, "the user's old file");
    QVERIFY(fx.saver->LoadDocument(id)); // the preview's own working file is written before the disk fills
    {
        // The size limit holds only for this block, so the checks after it run on a normal disk.
        FileSizeLimit full(64);
        QVERIFY_THROWS_EXCEPTION(xError, ExportDocument(*fx.saver, id, target, false));
    }
    QCOMPARE(ReadAll(target), QByteArray("the user's old file"));
    // Only the source and the old target remain in the folder, so the failed export left no
    // temporary file behind.
    QCOMPARE(QDir(out_dir.path()).entryList(QDir::Files).size(), 2);
}

// A full GUI application is created, as the slots draw text into PDFs with QPainter.
QTEST_MAIN(tst_export)
#include "tst_export.moc"
