// Tests of embedded objects: native files through compound file and stored form and back, objects of
// other programs carried unchanged, the stored-form headers, bad input, the class table and new documents.
#include "core/shell/errors.h"
#include "core/store/doc_classes.h"
#include "core/store/doc_templates.h"
#include "core/store/ole_object.h"
#include "support/office_fixtures.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// One entry of a compound file for MakeCompound, taken in list order.
struct Stream
{
    const char *name; // a name ending in "/" is a storage holding the next stream
    QByteArray data;
};

// A compound file as another program would write it, built with libgsf.
QByteArray MakeCompound(const QList<Stream> &streams, const QUuid &clsid = {})
{
    // libgsf is initialised before any of its objects are made.
    gsf_init();
    // The compound file is written into memory, so its bytes can be copied out once the root is
    // closed.
    GsfOutput *sink = gsf_output_memory_new();
    GsfOutfile *root = gsf_outfile_msole_new(sink);
    // A null class id leaves the root's class unset; otherwise the QUuid is laid out as a binary
    // class id, with data1, data2 and data3 little-endian and data4 as is, so {00020906-...}
    // starts with the bytes 06 09 02 00.
    if (!clsid.isNull()) {
        guint8 id[16];
        qToLittleEndian<quint32>(clsid.data1, id);
        qToLittleEndian<quint16>(clsid.data2, id + 4);
        qToLittleEndian<quint16>(clsid.data3, id + 6);
        memcpy(id + 8, clsid.data4, 8);
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), id);
    }
    // Streams go into dir; a storage entry creates a child storage of the root and makes it dir
    // for the entries after it, so nesting is one level deep.
    GsfOutfile *dir = root;
    for (const Stream &s : streams) {
        const QByteArray name(s.name);
        if (name.endsWith('/')) {
            dir = GSF_OUTFILE(gsf_outfile_new_child(root, name.chopped(1).constData(), TRUE));
            continue;
        }
        // Each stream is written, closed and released at once, before the next entry.
        GsfOutput *child = gsf_outfile_new_child(dir, s.name, FALSE);
        gsf_output_write(child, s.data.size(), reinterpret_cast<const guint8 *>(s.data.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    }
    // The open storage is closed before the root, so its entries are part of what the root writes.
    if (dir != root) {
        gsf_output_close(GSF_OUTPUT(dir));
        g_object_unref(dir);
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    // The bytes are copied into the QByteArray before the memory sink that holds them is released.
    const QByteArray bytes(
        reinterpret_cast<const char *>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
        qsizetype(gsf_output_size(sink)));
    g_object_unref(sink);
    return bytes;
}

// Deterministic filler: the i / 256 term shifts the sequence every 256 bytes, so byte 256 is (1792
// + 1) & 0xFF = 1, not 0, and a chunk copied to the wrong place changes the data.
QByteArray Pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

// A \1CompObj stream as Office writes it (ANSI fields only).
QByteArray CompObj(const QByteArray &userType, const QByteArray &progId)
{
    // A fixed header and sixteen filler bytes come first, then the length-prefixed strings from
    // which the user type and ProgID are read.
    QByteArray out = QByteArray::fromHex("0100feff030a0000ffffffff") + QByteArray(16, '\x11');
    // Each string is a 4-byte little-endian length that counts its terminating zero, then the
    // bytes and the zero: "Foreign Drawing" gets length 16.
    const auto str = [&](const QByteArray &s) {
        char n[4];
        qToLittleEndian<quint32>(quint32(s.size() + 1), n);
        out.append(n, 4).append(s).append('\0');
    };
    str(userType);
    out.append(QByteArray(4, '\0')); // no clipboard format
    str(progId);
    return out;
}

// When order is given, it receives the entry names in archive order; templates() reads its first
// name as the archive's first entry.
QMap<QString, QByteArray> UnzipAll(const QByteArray &zipBytes, QStringList *order = nullptr)
{
    return fq_office::Unzip(zipBytes, order);
}

} // namespace

// Each test builds its inputs in memory or in its own QTemporaryDir, so the tests share no state.
class tst_ole_object : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void roundTrip_data();
    void roundTrip();
    void form1Header();
    void bdocHeaderLoads();
    void foreignObjectUnchanged_data();
    void foreignObjectUnchanged();
    void notCompound_data();
    void notCompound();
    void brokenForm1_data();
    void brokenForm1();
    void classLookups();
    void templates_data();
    void templates();
    void createFromClass();
};

// Each row gives a file, the class and native layout CreateFromFile must pick for it, and the file
// name the stored object must report for its content.
void tst_ole_object::roundTrip_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("progId");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("nativeName");

    // The Word row sets a class id on the root.
    const QByteArray doc = MakeCompound({{"WordDocument", Pattern(5000)}, {"1Table", Pattern(300)}},
                                        QUuid(u"{00020906-0000-0000-C000-000000000046}"));
    // The spreadsheet row sets no class id and, as its row name says, is recognised by its
    // Workbook stream.
    const QByteArray xls = MakeCompound({{"Workbook", Pattern(9000)}});
    QTest::newRow("doc is the storage")
        << u"letter.doc"_s << doc << u"Word.Document.8"_s << int(xNativeLayout::Storage) << u"document.doc"_s;
    QTest::newRow("xls named by its stream")
        << u"Sums.XLS"_s << xls << u"Excel.Sheet.8"_s << int(xNativeLayout::Storage) << u"document.xls"_s;
    // OOXML files go into a package stream and report a fixed document name with their extension.
    QTest::newRow("docx in Package") << u"report.docx"_s << EmptyDocument(xTemplateKind::Docx)
                                     << u"Word.Document.12"_s << int(xNativeLayout::PackageStream)
                                     << u"document.docx"_s;
    // ODF and unknown files are packaged under their own name.
    QTest::newRow("odt packaged") << u"notes.odt"_s << EmptyDocument(xTemplateKind::Odt)
                                  << u"LibreOffice.WriterDocument.1"_s << int(xNativeLayout::Ole10Native)
                                  << u"notes.odt"_s;
    // A Cyrillic name with a space and a 70000-byte body must survive packaging unchanged.
    QTest::newRow("unknown type packaged") << u"отчёт 2024.xyz"_s << Pattern(70000) << u"Package"_s
                                           << int(xNativeLayout::Ole10Native) << u"отчёт 2024.xyz"_s;
    // A zero-byte file must still be packaged and come back as an empty content.
    QTest::newRow("empty file") << u"empty.xyz"_s << QByteArray() << u"Package"_s
                                << int(xNativeLayout::Ole10Native) << u"empty.xyz"_s;
    // A compound file that no storage class claims is not taken for a Word file: it is packaged.
    QTest::newRow("doc of another compound kind")
        << u"odd.doc"_s << MakeCompound({{"Contents", Pattern(100)}}) << u"Word.Document.8"_s
        << int(xNativeLayout::Ole10Native) << u"odd.doc"_s;
    // An RTF saved under .doc is not a compound file: it keeps its class and is packaged unchanged.
    QTest::newRow("doc that is RTF") << u"old.doc"_s << QByteArray("{\\rtf1\\ansi hello\\par}")
                                     << u"Word.Document.8"_s << int(xNativeLayout::Ole10Native)
                                     << u"old.doc"_s;
}

void tst_ole_object::roundTrip()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, progId);
    QFETCH(int, layout);
    QFETCH(QString, nativeName);

    // The file is written under the row's name, since the class is chosen from the file and its
    // extension.
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    // The native bytes right after creation must equal the file, whatever the layout.
    const xOleObject created = xOleObject::CreateFromFile(path);
    QCOMPARE(created.ProgId(), progId);
    QCOMPARE(int(created.Layout()), layout);
    QCOMPARE(created.NativeBytes(), content);

    // The compound file is wrapped in the rectangle header (not BDOC) and unwrapped to the same
    // bytes.
    const QByteArray stored = EncodeForm1(created.SaveCompoundFile(), QRect(0, 0, 200, 100));
    const xForm1 form = DecodeForm1(stored);
    QVERIFY(!form.bdocHeader);
    QCOMPARE(form.compound, created.SaveCompoundFile());

    // Loading from the compound file alone must recover class, layout, type name, file name and
    // content; saving again must give identical bytes, so saving the same object is deterministic.
    const xOleObject loaded = xOleObject::LoadCompoundFile(form.compound);
    QCOMPARE(loaded.ProgId(), progId);
    QCOMPARE(int(loaded.Layout()), layout);
    QCOMPARE(loaded.UserTypeName(), DocClassByProgId(progId)->userTypeName);
    QCOMPARE(loaded.NativeFileName(), nativeName);
    QCOMPARE(loaded.NativeBytes(), content);
    QCOMPARE(loaded.SaveCompoundFile(), created.SaveCompoundFile());

    // WriteNativeFile must give back the original file content, byte for byte.
    const QString out = dir.filePath(u"out.bin"_s);
    loaded.WriteNativeFile(out);
    QFile back(out);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), content);

    // Made from bytes instead of a file, the object reads the same.
    const xOleObject fromData = xOleObject::CreateFromData(progId, content, fileName);
    QCOMPARE(xOleObject::LoadCompoundFile(fromData.SaveCompoundFile()).NativeBytes(), content);
}

void tst_ole_object::form1Header()
{
    // Left -2 and top 3 as signed 16-bit little-endian give feff and 0300; right and bottom are
    // left + width = 8 and top + height = 23 (0800, 1700), not QRect's right() of 7; then come the
    // 32-bit length 3 and the data, and a right edge of 70000 becomes 32767, ff7f.
    const QByteArray stored = EncodeForm1("ABC", QRect(QPoint(-2, 3), QSize(10, 20)));
    QCOMPARE(stored.toHex(), QByteArray("feff"
                                        "0300"
                                        "0800"
                                        "1700"
                                        "03000000"
                                        "414243"));
    // Edges beyond 16 bits are clamped, not wrapped.
    QCOMPARE(EncodeForm1({}, QRect(0, 0, 70000, 10)).left(8).toHex(), QByteArray("00000000ff7f0a00"));
}

void tst_ole_object::bdocHeaderLoads()
{
    const xOleObject made = xOleObject::CreateFromData(u"Package"_s, "payload", u"a.txt"_s);
    const QByteArray compound = made.SaveCompoundFile();
    // The tag, a 32-bit draw aspect of 1, the 32-bit length of the compound file, the compound
    // file, then trailing bytes past that length that must not reach form.compound.
    QByteArray stored("BDOC");
    char v[4];
    qToLittleEndian<quint32>(1, v);
    stored.append(v, 4);
    qToLittleEndian<quint32>(quint32(compound.size()), v);
    stored.append(v, 4).append(compound).append("tail beyond N");

    const xForm1 form = DecodeForm1(stored);
    QVERIFY(form.bdocHeader);
    QCOMPARE(form.drawAspect, 1u);
    QCOMPARE(form.compound, compound);
    const xOleObject loaded = xOleObject::LoadCompoundFile(form.compound);
    QCOMPARE(loaded.ProgId(), u"Package"_s);
    QCOMPARE(loaded.NativeBytes(), QByteArray("payload"));
    // Written back, it gets the rectangle header.
    QVERIFY(!EncodeForm1(loaded.SaveCompoundFile()).startsWith("BDOC"));
}

void tst_ole_object::foreignObjectUnchanged_data()
{
    QTest::addColumn<QByteArray>("compound");
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("userType");

    // No class in the table has this class id, so the loaded object has no DocClass.
    const QUuid unknown(u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}");
    // These streams must be carried unchanged: a summary stream, a large Contents stream, and a
    // Sub storage holding Inner, since MakeCompound puts the entries after a storage into it.
    const QList<Stream> extra = {{"\005SummaryInformation", Pattern(200)},
                                 {"Contents", Pattern(12000)},
                                 {"Sub/", {}},
                                 {"Inner", Pattern(40)}};
    QTest::newRow("CompObj names its class")
        << MakeCompound(QList<Stream>{{"\001CompObj", CompObj("Foreign Drawing", "Foreign.Drawing.3")}} +
                            extra,
                        unknown)
        << u"Foreign.Drawing.3"_s << u"Foreign Drawing"_s;
    // Without CompObj, the ProgID and user type come back empty.
    QTest::newRow("no CompObj") << MakeCompound(extra, unknown) << QString() << QString();
}

void tst_ole_object::foreignObjectUnchanged()
{
    QFETCH(QByteArray, compound);
    QFETCH(QString, progId);
    QFETCH(QString, userType);

    // Trailing bytes inside N belong to the stored form and must survive too.
    const QByteArray stored = EncodeForm1(compound + QByteArray(100, '\0'), QRect(5, 5, 50, 50));
    // Decoding keeps the hundred trailing zero bytes in the compound part, because they lie within
    // the stored length.
    const xOleObject loaded = xOleObject::LoadCompoundFile(DecodeForm1(stored).compound);
    QCOMPARE(loaded.ProgId(), progId);
    QCOMPARE(loaded.UserTypeName(), userType);
    QVERIFY(!loaded.DocClass());
    // Saving with the same rectangle must rebuild the whole stored form byte for byte, trailing
    // bytes included.
    QCOMPARE(EncodeForm1(loaded.SaveCompoundFile(), QRect(5, 5, 50, 50)), stored);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"object.ole"_s);
    // WriteCompoundFile writes the compound part with its trailing bytes, exactly as decoded.
    loaded.WriteCompoundFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), compound + QByteArray(100, '\0'));
}

void tst_ole_object::notCompound_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << QByteArray("This is plain text, not an object.");
    QTest::newRow("empty") << QByteArray();
    // Only the first 100 bytes of a real compound file, so it starts right but cannot be read.
    QTest::newRow("signature only") << MakeCompound({{"A", "x"}}).left(100);
}

void tst_ole_object::notCompound()
{
    QFETCH(QByteArray, bytes);
    try {
        xOleObject::LoadCompoundFile(bytes);
        QFAIL("garbage was accepted as an object");
    } catch (const xError &e) {
        // Every row, including the empty one, must raise the same message.
        QVERIFY2(e.message().contains(u"is not an OLE compound file"_s), qPrintable(e.message()));
    }
}

void tst_ole_object::brokenForm1_data()
{
    QTest::addColumn<QByteArray>("stored");
    // Six bytes cannot hold the eight-byte rectangle header.
    QTest::newRow("shorter than header") << QByteArray("\0\0\0\0\0\0", 6);
    // A rectangle header whose 32-bit length ff 00 00 00 asks for 255 bytes, while only one byte,
    // 41, follows.
    QTest::newRow("shorter than N") << QByteArray::fromHex("0000000010001000ff00000041");
}

void tst_ole_object::brokenForm1()
{
    QFETCH(QByteArray, stored);
    QVERIFY_THROWS_EXCEPTION(xError, DecodeForm1(stored));
}

void tst_ole_object::classLookups()
{
    // Extension lookup ignores case and a leading dot; unknown and empty extensions give no class.
    QCOMPARE(DocClassByExtension(u".DOCX")->progId, u"Word.Document.12"_s);
    QCOMPARE(DocClassByExtension(u"Xls")->progId, u"Excel.Sheet.8"_s);
    QVERIFY(!DocClassByExtension(u"xyz"));
    QVERIFY(!DocClassByExtension(u""));
    // ProgID lookup ignores case.
    QCOMPARE(DocClassByProgId(u"word.document.8")->mimeType, u"application/msword"_s);
    QCOMPARE(DocClassByMimeType(u"application/vnd.oasis.opendocument.spreadsheet")->progId,
             u"LibreOffice.CalcDocument.1"_s);
    // MIME lookup also accepts an alias.
    QCOMPARE(DocClassByMimeType(u"text/rtf")->progId, u"Word.RTF.8"_s); // an alias of application/rtf
    QCOMPARE(DocClassByClsid(QUuid(u"{00020820-0000-0000-C000-000000000046}"))->progId, u"Excel.Sheet.8"_s);
    // Type names are stored as entries' types: whole, within the 30 characters of that column.
    for (const xDocClass &c : DocClasses())
        QVERIFY2(c.userTypeName.size() <= 30, qPrintable(c.userTypeName));
    // A dot in a folder name is no extension.
    QCOMPARE(DocClassForFile(u"/home/u/a.docx/readme"_s).progId, u"Package"_s);
    // Extension matching on a full path ignores case too.
    QCOMPARE(DocClassForFile(u"/home/u/Report.PPTX"_s).progId, u"PowerPoint.Show.12"_s);

    // ProgIDs must be unique regardless of case, since lookups ignore case; extensions are
    // compared as stored, and each must belong to only one class.
    QSet<QString> progIds, extensions;
    for (const xDocClass &c : DocClasses()) {
        QVERIFY2(!progIds.contains(c.progId.toLower()), qPrintable(c.progId));
        progIds.insert(c.progId.toLower());
        for (const QString &e : c.extensions) {
            QVERIFY2(!extensions.contains(e), qPrintable(e));
            extensions.insert(e);
        }
    }
}

void tst_ole_object::templates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mimetype");
    QTest::addColumn<QStringList>("parts");
    const QStringList odf = {u"mimetype"_s, u"META-INF/manifest.xml"_s, u"content.xml"_s, u"styles.xml"_s};
    QTest::newRow("odt") << int(xTemplateKind::Odt) << u"application/vnd.oasis.opendocument.text"_s << odf;
    QTest::newRow("ods") << int(xTemplateKind::Ods) << u"application/vnd.oasis.opendocument.spreadsheet"_s
                         << odf;
    QTest::newRow("docx") << int(xTemplateKind::Docx) << QString()
                          << QStringList{u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"word/document.xml"_s};
    QTest::newRow("xlsx") << int(xTemplateKind::Xlsx) << QString()
                          << QStringList{u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"xl/workbook.xml"_s,
                                         u"xl/_rels/workbook.xml.rels"_s, u"xl/worksheets/sheet1.xml"_s};
    QTest::newRow("odp") << int(xTemplateKind::Odp) << u"application/vnd.oasis.opendocument.presentation"_s
                         << odf;
    QTest::newRow("pptx") << int(xTemplateKind::Pptx) << QString()
                          << QStringList{u"[Content_Types].xml"_s,
                                         u"_rels/.rels"_s,
                                         u"ppt/presentation.xml"_s,
                                         u"ppt/slides/slide1.xml"_s,
                                         u"ppt/slideMasters/slideMaster1.xml"_s,
                                         u"ppt/slideLayouts/slideLayout1.xml"_s,
                                         u"ppt/theme/theme1.xml"_s};
}

void tst_ole_object::templates()
{
    QFETCH(int, kind);
    QFETCH(QString, mimetype);
    QFETCH(QStringList, parts);

    // Every template must open as a zip, contain the row's parts, and have well-formed XML in each
    // .xml and .rels entry.
    const QByteArray bytes = EmptyDocument(xTemplateKind(kind));
    QStringList order;
    const QMap<QString, QByteArray> entries = UnzipAll(bytes, &order);
    QVERIFY2(!entries.isEmpty(), "not a readable zip archive");
    for (const QString &p : parts)
        QVERIFY2(entries.contains(p), qPrintable(p));
    // Only .xml and .rels entries are parsed; reading each one to its end surfaces any
    // well-formedness error.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it.key().endsWith(u".xml"_s) && !it.key().endsWith(u".rels"_s))
            continue;
        QXmlStreamReader xml(it.value());
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(it.key() + u": "_s + xml.errorString()));
    }
    // OOXML rows carry an empty mimetype and stop here; ODF rows go on to the layout checks.
    if (mimetype.isEmpty())
        return;
    // ODF: "mimetype" is the first entry, stored uncompressed, without extra field, so the type sits at
    // offset 38.
    QCOMPARE(order.first(), u"mimetype"_s);
    QCOMPARE(entries.value(u"mimetype"_s), mimetype.toLatin1());
    QCOMPARE(bytes.left(4), QByteArray("PK\x03\x04"));
    // These are fields of the first local file header: offset 8 is the compression method (0,
    // stored), 26 the name length (8) and 28 the extra-field length (0), so the name fills 30 to
    // 37 and the data starts at 30 + 8 + 0 = 38.
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 8), quint16(0));
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 26), quint16(8));
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 28), quint16(0));
    QCOMPARE(bytes.mid(30, 8), QByteArray("mimetype"));
    QCOMPARE(bytes.mid(38, mimetype.size()), mimetype.toLatin1());
    // The manifest must name the same media type.
    QVERIFY(entries.value(u"META-INF/manifest.xml"_s).contains(mimetype.toLatin1()));
}

void tst_ole_object::createFromClass()
{
    for (const xDocClass &c : DocClasses()) {
        // A class with no template cannot be created from its class.
        if (c.templateKind == xTemplateKind::None) {
            QVERIFY_THROWS_EXCEPTION(xError, xOleObject::CreateFromClass(c.progId));
            continue;
        }
        // The legacy forms need LibreOffice; tst_doc_templates makes them.
        if (TemplateIsConverted(c.templateKind))
            continue;
        // Created, saved and loaded back, each object must keep its ProgID and carry a non-empty
        // native file under the class's default name.
        const xOleObject o =
            xOleObject::LoadCompoundFile(xOleObject::CreateFromClass(c.progId).SaveCompoundFile());
        QCOMPARE(o.ProgId(), c.progId);
        QCOMPARE(o.NativeBytes().isEmpty(), false);
        QCOMPARE(o.NativeFileName(), c.DefaultFileName());
    }
    // An unknown ProgID throws as well.
    QVERIFY_THROWS_EXCEPTION(xError, xOleObject::CreateFromClass(u"No.Such.Class"_s));
}

QTEST_GUILESS_MAIN(tst_ole_object)
#include "tst_ole_object.moc"
