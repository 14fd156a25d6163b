// Tests of a document's Properties for each kind: a photo's format and size (turned upright), a PDF's pages,
// an office document's class and own file name ("Holiday.Gifts.docx", not "document.docx"), the sizes as
// stored and of the file, the dates and every folder it is placed in. On SQLite, PostgreSQL and MariaDB.
// needs: servers
#include "core/db/referenc_table.h"
#include "core/store/doc_properties.h"
#include "support/exif_jpeg.h"
#include "support/store_test_util.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each document file gets its own numbered folder, so names may repeat without clashing.
class tst_doc_properties : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    // Counts the calls to file(), so each path gets a numbered folder of its own: the first call
    // gives "<scratch>/1/Beach.jpg" and the second "<scratch>/2/Manual.pdf". That way the file
    // keeps its plain name, as the name and file_name checks need.
    int files_ = 0;

    // This only builds the path and never creates the numbered folder, so every caller must run
    // mkpath before writing there.
    QString file(const QString &name)
    {
        return QDir(scratch_.path()).filePath(QString::number(++files_) + u'/' + name);
    }
    // The whole run stops with qFatal if the file cannot be opened or fewer bytes are written than
    // given, so no check ever reads a partial file.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void eachKind_data() { AddTestSourceRows(scratch_.path()); }
    void eachKind();
    void fileNames_data();
    void fileNames();
};

void tst_doc_properties::eachKind()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    // "Letters" (id 8) sits at the top with parent 0, and "2024" (id 9) sits under it. The docx is
    // later placed in 9, which is why its folder reads "Letters / 2024".
    fx.link().Exec(u"insert into folders (f_name, f_id, f_parent) values (?, ?, ?)"_s, {u"Letters"_s, 8, 0});
    fx.link().Exec(u"insert into folders (f_name, f_id, f_parent) values (?, ?, ?)"_s, {u"2024"_s, 9, 8});
    // With true the target stores documents compressed, which the photo's compressed flag checks
    // below.
    xDocTarget target = fx.target(true);

    // A photo taken upright: 640 x 480 pixels stored, shown 480 x 640 after its Exif orientation.
    const QString photo =
        Write(u"Beach.jpg"_s, exif_jpeg::WithExif(exif_jpeg::Jpeg(exif_jpeg::Photo(640, 480, 5)), 6));
    const int photo_id = AddDocumentFromFile(target, photo, QString(), kTestFolder);
    QVERIFY(photo_id > 0);

    const QString pdf_path = file(u"Manual.pdf"_s);
    // QPdfWriter needs the numbered folder to exist, and file() does not create it.
    QDir().mkpath(QFileInfo(pdf_path).absolutePath());
    {
        QPdfWriter w(pdf_path);
        QPainter p(&w);
        // newPage runs only between pages, so three passes give exactly three pages.
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                w.newPage();
            p.fillRect(QRect(100 * i, 100, 400, 400), Qt::darkGreen);
        }
    }
    const int pdf_id = AddDocumentFromFile(target, pdf_path, QString(), kTestFolder);

    const QByteArray docx = xOleObject::CreateFromClass(u"Word.Document.12"_s).NativeBytes();
    const int docx_id =
        AddDocumentFromFile(target, Write(u"Holiday.Gifts.docx"_s, docx), QString(), kTestFolder);
    // This adds the docx to folder 9 on top of kTestFolder, so it ends up with two entries in its
    // folder list.
    InsertReference(fx.link(), docx_id, 9);

    xDocProperties p = ReadDocumentProperties(*fx.db, photo_id);
    QCOMPARE(p.doc_id, photo_id);
    QCOMPARE(p.kind, DocumentKind::Image);
    QCOMPARE(p.name, u"Beach"_s);
    QCOMPARE(p.type, u"Image"_s);
    QCOMPARE(p.file_name, u"Beach.jpg"_s);
    QCOMPARE(p.format, u"JPEG"_s);
    QCOMPARE(p.dimensions, QSize(480, 640));
    // This is the size of the file on disk. stored_size is the length of the compressed BLOB, so
    // the two differ here.
    QCOMPARE(p.original_size, QFileInfo(photo).size());
    QVERIFY(p.compressed);
    QCOMPARE(p.stored_size, fx.blob(photo_id).size());
    QCOMPARE(p.folders, QStringList{u"Inbox"_s});
    // A difference of up to one second is allowed between the stored creation time and the file's
    // time.
    QVERIFY(qAbs(p.created.secsTo(QFileInfo(photo).lastModified())) <= 1);
    // The document has never been edited, so its modified time equals its created time.
    QCOMPARE(p.modified, p.created);

    p = ReadDocumentProperties(*fx.db, pdf_id);
    QCOMPARE(p.kind, DocumentKind::Pdf);
    QCOMPARE(p.pages, 3);
    QCOMPARE(p.file_name, u"Manual.pdf"_s);
    QCOMPARE(p.original_size, QFileInfo(pdf_path).size());

    p = ReadDocumentProperties(*fx.db, docx_id);
    QCOMPARE(p.kind, DocumentKind::Ole);
    QCOMPARE(p.name, u"Holiday.Gifts"_s);
    QCOMPARE(p.file_name, u"Holiday.Gifts.docx"_s);
    QCOMPARE(p.class_name, u"Word.Document.12"_s);
    QCOMPARE(p.original_size, docx.size());
    QCOMPARE(p.folders, (QStringList{u"Inbox"_s, u"Letters / 2024"_s}));

    // A document that has gone has no properties.
    QCOMPARE(ReadDocumentProperties(*fx.db, 4242).doc_id, 0);
}

void tst_doc_properties::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("file_name");
    QTest::newRow("name with dots") << u"Holiday.Gifts"_s << u"docx"_s << u"Holiday.Gifts.docx"_s;
    // The extension is matched without regard to case, so "scan.PNG" stays as it is and does not
    // become "scan.PNG.png".
    QTest::newRow("extension there already") << u"scan.PNG"_s << u"png"_s << u"scan.PNG"_s;
    // A name of only blanks counts as none and becomes "document".
    QTest::newRow("no name") << u"  "_s << u"pdf"_s << u"document.pdf"_s;
    // With no extension the name is returned unchanged, without a trailing dot.
    QTest::newRow("format not known") << u"Drawing"_s << QString() << u"Drawing"_s;
}

void tst_doc_properties::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QTEST(FileNameOfDocument(name, extension), "file_name");
}

QTEST_GUILESS_MAIN(tst_doc_properties)
#include "tst_doc_properties.moc"
