// Tests of the document store: the stored forms byte for byte, compression, reading documents written
// by others, and that nothing unchanged is ever rewritten or emptied. On SQLite, PostgreSQL and MariaDB.
// needs: servers
#include "core/db/kinds.h"
#include "core/shell/errors.h"
#include "core/store/compression.h"
#include "support/store_test_util.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// This is compared with the eight bytes at offset 12 of an object's stored form, where the
// compound file begins after the 12-byte header.
const QByteArray kOleSignature = QByteArray::fromHex("d0cf11e0a1b11ae1");

// Reads a little-endian value at byte offset at, the order of the stored header. The bytes 0a 00
// at offset 0 give 10.
quint16 U16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 U32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Builds a Package object named hello.txt around native and returns its compound file in form 1.
// If compound is given, it also receives the bare compound file, so bdocHeader can wrap it in a
// header of its own.
QByteArray PackageStoredForm(const QByteArray &native, QByteArray *compound = nullptr)
{
    const xOleObject o = xOleObject::CreateFromData(u"Package"_s, native, u"hello.txt"_s);
    if (compound)
        *compound = o.SaveCompoundFile();
    return EncodeForm1(o.SaveCompoundFile());
}

} // namespace

class tst_doc_saver : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    // The test names carry source.name, so rows for different databases never share a file.
    QString file(const QString &name) const { return scratch_.filePath(name); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // AddTestSourceRows gives one row per test source, so each of these tests runs on every
    // database.
    void objectForm_data() { AddTestSourceRows(scratch_.path()); }
    void objectForm();
    void imageForm_data() { AddTestSourceRows(scratch_.path()); }
    void imageForm();
    void bdocHeader_data() { AddTestSourceRows(scratch_.path()); }
    void bdocHeader();
    void compressedContent_data() { AddTestSourceRows(scratch_.path()); }
    void compressedContent();
    void brokenAndEmptyContents_data() { AddTestSourceRows(scratch_.path()); }
    void brokenAndEmptyContents();
    void unchangedWorkingFileIsNotWritten_data() { AddTestSourceRows(scratch_.path()); }
    void unchangedWorkingFileIsNotWritten();
    // This has no data function, so it runs once, on the first source only.
    void privateWorkingFolder();
};

void tst_doc_saver::objectForm()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    // No class claims this content, so it is stored as a Package object.
    const QByteArray native = "plain text that no class claims\n";
    const QString path = WriteFile(file(u"notes_%1.xyz"_s.arg(source.name)), native);

    // Bounds (10, 20, 300, 200) give left 10, top 20, right 10+300=310 and bottom 20+200=220, as
    // the header checks expect.
    fx.saver->SetContainerBounds(QRect(10, 20, 300, 200));
    // With false the BLOB is stored uncompressed, so its header bytes can be read directly.
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    const QByteArray blob = fx.blob(id);
    QCOMPARE(fx.docValue(id, u"name"_s).toString(), u"Package"_s);
    QCOMPARE(fx.docValue(id, u"compressed"_s).toInt(), 0);
    // left, top, right, bottom (signed 16-bit), then the length of the compound file.
    QCOMPARE(U16(blob, 0), quint16(10));
    QCOMPARE(U16(blob, 2), quint16(20));
    QCOMPARE(U16(blob, 4), quint16(310));
    QCOMPARE(U16(blob, 6), quint16(220));
    // The length counts everything after the 12-byte header, so a BLOB of N bytes carries N-12
    // here.
    QCOMPARE(qint64(U32(blob, 8)), qint64(blob.size() - 12));
    QCOMPARE(blob.mid(12, 8), kOleSignature);
    QCOMPARE(fx.saver->stored_size(), int(blob.size()));

    QVERIFY(fx.saver->LoadDocument(id));
    QCOMPARE(fx.saver->kind(), DocumentKind::Ole);
    QCOMPARE(fx.saver->class_name(), u"Package"_s);
    QCOMPARE(fx.saver->object().NativeBytes(), native);
    // An id that has no row makes LoadDocument return false instead of throwing.
    QVERIFY(!fx.saver->LoadDocument(id + 100));
}

void tst_doc_saver::imageForm()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    // The input is a PNG, yet the stored form checked below is a JPEG.
    const QString path = WriteImage(file(u"pic_%1.png"_s.arg(source.name)), TestPicture(), "PNG");
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    const QByteArray blob = fx.blob(id);
    QCOMPARE(fx.docValue(id, u"name"_s).toString(), u"PVX.Image.1"_s);
    // SOI, then the JFIF APP0 segment; a baseline frame (SOF0), no progressive one (SOF2).
    QCOMPARE(blob.left(11), QByteArray::fromHex("ffd8ffe000104a46494600"));
    QVERIFY(blob.contains(QByteArray::fromHex("ffc0")));
    QVERIFY(!blob.contains(QByteArray::fromHex("ffc2")));

    QVERIFY(fx.saver->LoadDocument(id));
    QCOMPARE(fx.saver->kind(), DocumentKind::Image);
    // The picture keeps its pixel size through the change to JPEG.
    QCOMPARE(fx.saver->image().size(), QSize(64, 48));
}

void tst_doc_saver::bdocHeader()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    QByteArray compound;
    PackageStoredForm("hello", &compound);
    // This builds a stored form in a layout the store did not write itself: "BDOC", four bytes,
    // the compound length, then the compound file.
    QByteArray stored = "BDOC";
    stored += QByteArray::fromHex("01000000");
    // The length is turned little-endian and then copied byte for byte, so the header is the same
    // on any host.
    const quint32 n = qToLittleEndian(quint32(compound.size()));
    stored += QByteArray(reinterpret_cast<const char *>(&n), 4);
    stored += compound;
    fx.insertDoc(100, u"Package"_s, stored, 0);

    QVERIFY(fx.saver->LoadDocument(100));
    QCOMPARE(fx.saver->kind(), DocumentKind::Ole);
    QCOMPARE(fx.saver->object().NativeBytes(), QByteArray("hello"));

    // Written back (as after an edit) with the rectangle header and the same compound file; uncompressed,
    // as the last document made was.
    xDocTarget t = fx.target(false);
    AddDocumentFromFile(t, WriteFile(file(u"last_%1.txt"_s.arg(source.name)), "made last"), QString(),
                        kTestFolder);
    QVERIFY(fx.saver->LoadDocument(100));
    // Loading alone changes nothing, so the object is marked modified to make FlushDocument write
    // it back.
    fx.saver->MarkObjectModified();
    QVERIFY(fx.saver->FlushDocument());
    const QByteArray written = fx.blob(100);
    QVERIFY(!written.startsWith("BDOC"));
    // The rewritten form carries the compound length at offset 8 and the compound file unchanged
    // from offset 12.
    QCOMPARE(qint64(U32(written, 8)), qint64(compound.size()));
    QCOMPARE(written.mid(12), compound);
}

void tst_doc_saver::compressedContent()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    QByteArray native;
    // 2000 lines of 52 bytes give 104,000 bytes, so the BLOB must come out under 10,400 bytes.
    for (int i = 0; i < 2000; ++i)
        native += "a line that repeats, so bzip2 has something to gain\n";
    const QString path = WriteFile(file(u"long_%1.txt"_s.arg(source.name)), native);
    xDocTarget t = fx.target(true);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    const QByteArray blob = fx.blob(id);
    // The BLOB is the bzip2 stream itself, with no rectangle header in front of it.
    QVERIFY(blob.startsWith("BZh1"));
    QCOMPARE(fx.docValue(id, u"compressed"_s).toInt(), 1);
    // Both tables carry the compressed flag, and doc_size is the compressed length, not the native
    // one.
    QCOMPARE(fx.entryValue(id, u"compressed"_s).toInt(), 1);
    QCOMPARE(fx.entryValue(id, u"doc_size"_s).toInt(), int(blob.size()));
    QVERIFY(blob.size() < native.size() / 10);

    QVERIFY(fx.saver->LoadDocument(id));
    QCOMPARE(fx.saver->stored_size(), int(blob.size()));
    // stored_size stays the compressed length, while the object gives back the full native
    // content.
    QCOMPARE(fx.saver->object().NativeBytes(), native);
}

void tst_doc_saver::brokenAndEmptyContents()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    xOleDocSaver &s = *fx.saver;

    // An empty compressed BLOB is an empty stored form: an empty image, an empty PDF working file, and an
    // object that fails on its missing header.
    fx.insertDoc(101, u"PVX.Image.1"_s, QByteArray(), 1);
    QVERIFY(s.LoadDocument(101));
    QCOMPARE(s.kind(), DocumentKind::Image);
    QVERIFY(s.image().isNull());
    QCOMPARE(s.stored_size(), 0);
    fx.insertDoc(102, u"PVX.PDF.1"_s, QByteArray(), 1);
    QVERIFY(s.LoadDocument(102));
    QCOMPARE(s.kind(), DocumentKind::Pdf);
    QCOMPARE(QFileInfo(s.work_file()).size(), 0);
    // Even an empty PDF gets a working file, and it lies in the store's own folder.
    QVERIFY(s.work_file().startsWith(s.temp_dir()));
    fx.insertDoc(103, u"Package"_s, QByteArray(), 1);
    // An object needs its header, so an empty form makes the load throw.
    QVERIFY_THROWS_EXCEPTION(xError, s.LoadDocument(103));

    // Not a bzip2 stream: the library's error name, with the document and what it means.
    fx.insertDoc(104, u"PVX.PDF.1"_s, "%PDF-1.4 not compressed at all", 1);
    // A try block is used instead of QVERIFY_THROWS_EXCEPTION so that the message text can be
    // compared.
    try {
        s.LoadDocument(104);
        QFAIL("a BLOB that is not bzip2 loaded");
    } catch (const xError &e) {
        QCOMPARE(e.message(),
                 u"The stored content of document 104 cannot be decompressed: BZ_DATA_ERROR_MAGIC "
                 u"(it is not bzip2 data: the row's compressed flag is wrong, or the row is damaged)"_s);
    }

    // A JPEG that does not decode shows as an empty image, never as the previous one.
    const QString png = WriteImage(file(u"prev_%1.png"_s.arg(source.name)), TestPicture(), "PNG");
    xDocTarget t = fx.target(false);
    AddDocumentFromFile(t, png, QString(), kTestFolder);
    // Adding the PNG leaves a current image, so the null image after the next load shows that the
    // failed decode cleared it.
    QVERIFY(!s.image().isNull());
    fx.insertDoc(105, u"PVX.Image.1"_s, "no jpeg", 0);
    QVERIFY(s.LoadDocument(105));
    QVERIFY(s.image().isNull());

    // Only the exact marker means an image: another case is read as an object.
    fx.insertDoc(106, u"pvx.image.1"_s, PackageStoredForm("hello"), 0);
    QVERIFY(s.LoadDocument(106));
    QCOMPARE(s.kind(), DocumentKind::Ole);
    QCOMPARE(s.class_name(), u"Package"_s);
}

void tst_doc_saver::unchangedWorkingFileIsNotWritten()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    xOleDocSaver &s = *fx.saver;
    const QByteArray pdf = "%PDF-1.4\n% a stand-in for a PDF file\n%%EOF\n";
    const QString path = WriteFile(file(u"paper_%1.pdf"_s.arg(source.name)), pdf);
    xDocTarget t = fx.target(false);
    const int id = AddDocumentFromFile(t, path, QString(), kTestFolder);
    // Stored uncompressed, the BLOB equals the file byte for byte.
    QCOMPARE(fx.blob(id), pdf);
    // Adding a document opens no working file.
    QVERIFY(s.work_file().isEmpty());

    QVERIFY(s.LoadDocument(id));
    // temp_dir ends with '/', so id 1 gives "<temp_dir>1.pdf".
    QCOMPARE(s.work_file(), s.temp_dir() + QString::number(id) + u".pdf"_s);
    // The working file is unchanged since loading, so FlushDocument writes nothing and returns
    // false.
    QVERIFY(!s.FlushDocument());
    QCOMPARE(fx.blob(id), pdf);

    // The working file changes: now it is written, and the working file is let go.
    const QByteArray edited = pdf + "% edited\n";
    WriteFile(s.work_file(), edited);
    QFile f(s.work_file());
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The modification time is moved five seconds on, so it surely differs from the time at
    // loading.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    QVERIFY(s.FlushDocument());
    QCOMPARE(fx.blob(id), edited);
    QCOMPARE(s.stored_size(), int(edited.size()));
    QVERIFY(s.work_file().isEmpty());
    // Nothing to produce any more: the stored content stays.
    QVERIFY(!s.WriteContent());
    QCOMPARE(fx.blob(id), edited);
}

void tst_doc_saver::privateWorkingFolder()
{
    StoreFixture fx(AllTestSources(scratch_.path()).first());
    QString first_dir;
    {
        // A second store on the same dataset; the block's end destroys it before the check below.
        xOleDocSaver other(*fx.db->ds_d_cont());
        first_dir = other.temp_dir();
        // Working file names are appended directly to this folder, so it must end with a
        // separator.
        QVERIFY(first_dir.endsWith(u'/'));
        QVERIFY(first_dir != fx.saver->temp_dir());
        const QFileDevice::Permissions perms = QFileInfo(first_dir).permissions();
        // No group or other permission bit may be set on the working folder.
        QCOMPARE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(QFileInfo(first_dir).isDir());
    }
    // Destroying the store removes its working folder.
    QVERIFY(!QFileInfo::exists(first_dir));
}

QTEST_MAIN(tst_doc_saver)
#include "tst_doc_saver.moc"
