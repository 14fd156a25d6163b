// Tests of the clipboard's data without a clipboard: the descriptor block's layout, the contents of virtual
// files, the program's own object form, what Copy offers for each kind and what Paste takes from MIME data.
#include "core/db/kinds.h"
#include "core/store/clipboard_data.h"
#include "core/store/image_codec.h"
#include "core/store/ole_object.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Reads a little-endian 32-bit value starting at byte `at`; the caller keeps at + 4 within the
// array.
quint32 U32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The type table handed to ReadPasteOffer; its extensions are the ones the paste rows expect back.
QList<xDocTypeRow> Types()
{
    return {{u".PDF"_s, DocumentKind::Pdf, u"PDF"_s},
            {u".JPG"_s, DocumentKind::Image, u"JPG"_s},
            {u".RTF"_s, DocumentKind::Ole, u"RTF"_s}};
}

} // namespace

class tst_clipboard_data : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void descriptorLayout_data();
    void descriptorLayout();
    void twoDescriptors();
    void fileContents_data();
    void fileContents();
    void objectForm();
    void copyOffers_data();
    void copyOffers();
    void pasteOffer_data();
    void pasteOffer();
    void preparedFromClipboard();
};

void tst_clipboard_data::descriptorLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QByteArray>("stored_name");
    QTest::newRow("short name") << u"Letter.pdf"_s << quint64(1234) << QByteArray("Letter.pdf");
    // The name field of a descriptor is 260 bytes, so 259 bytes plus a closing zero is the longest
    // name that fits.
    QTest::newRow("259 characters kept") << QString(259, u'a') << quint64(1) << QByteArray(259, 'a');
    QTest::newRow("longer name cut to 259") << QString(300, u'b') << quint64(7) << QByteArray(259, 'b');
    // Two-byte characters are cut before the one that would not fit whole.
    QTest::newRow("UTF-8 cut at a character")
        << QString(200, QChar(0x044F)) << quint64(9) << QString(129, QChar(0x044F)).toUtf8();
    // 0x123456789 does not fit in 32 bits: the high word 0x1 goes at offset 68 and the low word
    // 0x23456789 at offset 72.
    QTest::newRow("over 4 GiB") << u"big.pdf"_s << quint64(0x123456789ULL) << QByteArray("big.pdf");
}

void tst_clipboard_data::descriptorLayout()
{
    QFETCH(QString, name);
    QFETCH(quint64, size);
    QFETCH(QByteArray, stored_name);
    const QByteArray b = BuildFileGroupDescriptor(name, size);
    // The block is always 668 bytes, the room for a count and two 332-byte descriptors, even when
    // it holds one file.
    QCOMPARE(b.size(), 668);
    QCOMPARE(U32(b, 0), 1u);                       // count
    QCOMPARE(U32(b, 4), 4u);                       // flags: attributes valid
    QCOMPARE(b.mid(8, 32), QByteArray(32, '\0'));  // class id, size and position
    QCOMPARE(U32(b, 40), 0x80u);                   // normal file
    QCOMPARE(b.mid(44, 24), QByteArray(24, '\0')); // times
    QCOMPARE(U32(b, 68), quint32(size >> 32));
    QCOMPARE(U32(b, 72), quint32(size & 0xffffffffu));
    QCOMPARE(b.mid(76, stored_name.size()), stored_name);
    // Everything after the name is zero, which also supplies the name's closing zero.
    QCOMPARE(b.mid(76 + stored_name.size()), QByteArray(668 - 76 - stored_name.size(), '\0'));

    // Parsing the built block must give back the same name and size.
    const QList<xVirtualFile> files = ParseFileGroupDescriptor(b);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0].name, QString::fromUtf8(stored_name));
    QCOMPARE(files[0].size, size);
}

void tst_clipboard_data::twoDescriptors()
{
    // Another program's block with two files: the second descriptor 332 bytes after the first.
    QByteArray b(4 + 2 * 332, '\0');
    qToLittleEndian<quint32>(2, b.data());
    // The first descriptor starts at byte 4, so its low size word is at 4 + 68 = 72.
    qToLittleEndian<quint32>(11, b.data() + 72);
    std::memcpy(b.data() + 76, "one.pdf", 7);
    qToLittleEndian<quint32>(22, b.data() + 72 + 332);
    // Byte 0xE9 is not valid UTF-8 here; the expected name shows that it is read as Latin-1 é.
    std::memcpy(b.data() + 76 + 332, "caf\xe9.pdf", 8); // Latin-1
    QCOMPARE(b.size(), 668);
    const QList<xVirtualFile> files = ParseFileGroupDescriptor(b);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0].name, u"one.pdf"_s);
    QCOMPARE(files[0].size, quint64(11));
    QCOMPARE(files[1].name, u"caf\u00e9.pdf"_s);
    QCOMPARE(files[1].size, quint64(22));
    // A count the block is too short for, and a count of 0, give nothing.
    qToLittleEndian<quint32>(3, b.data());
    QVERIFY(ParseFileGroupDescriptor(b).isEmpty());
    qToLittleEndian<quint32>(0, b.data());
    QVERIFY(ParseFileGroupDescriptor(b).isEmpty());
    // Two bytes cannot even hold the count.
    QVERIFY(ParseFileGroupDescriptor("ab").isEmpty());
}

void tst_clipboard_data::fileContents_data()
{
    QTest::addColumn<QList<quint64>>("sizes");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QList<QByteArray>>("parts"); // empty: refused
    QTest::newRow("one file, size given")
        << QList<quint64>{3} << QByteArray("abcdef") << QList<QByteArray>{"abc"};
    QTest::newRow("one file, no size")
        << QList<quint64>{0} << QByteArray("abcdef") << QList<QByteArray>{"abcdef"};
    QTest::newRow("one file, cut short") << QList<quint64>{9} << QByteArray("abcdef") << QList<QByteArray>{};
    // Files take consecutive slices: 2 bytes, then the next 4.
    QTest::newRow("two files in a row")
        << QList<quint64>{2, 4} << QByteArray("abcdef") << QList<QByteArray>{"ab", "cdef"};
    QTest::newRow("two files, second cut short")
        << QList<quint64>{2, 5} << QByteArray("abcdef") << QList<QByteArray>{};
}

void tst_clipboard_data::fileContents()
{
    QFETCH(QList<quint64>, sizes);
    QFETCH(QByteArray, contents);
    QFETCH(QList<QByteArray>, parts);
    QList<xVirtualFile> files;
    for (quint64 s : sizes)
        files.append({u"f.pdf"_s, s});
    QString error;
    // An error message is set exactly when the split is refused.
    QCOMPARE(SplitFileContents(files, contents, &error), parts);
    QCOMPARE(error.isEmpty(), !parts.isEmpty());
}

void tst_clipboard_data::objectForm()
{
    // The content has a zero at byte 8 and an explicit length of 10, so the round trip must keep
    // the bytes after the zero.
    const xClipDocument doc{DocumentKind::Pdf, u"PVX.PDF.1"_s, u"Report \u00e9t\u00e9"_s,
                            QByteArray("%PDF-1.4\0x", 10)};
    xClipDocument back;
    QVERIFY(DecodeClipDocument(EncodeClipDocument(doc), &back));
    QCOMPARE(back.kind, doc.kind);
    QCOMPARE(back.class_name, doc.class_name);
    QCOMPARE(back.name, doc.name);
    QCOMPARE(back.content, doc.content);
    // Bytes not in the object form, and a cut-off form, are both refused.
    QVERIFY(!DecodeClipDocument("%PDF-1.4 not ours", &back));
    QByteArray cut = EncodeClipDocument(doc);
    cut.chop(3);
    QVERIFY(!DecodeClipDocument(cut, &back));
}

void tst_clipboard_data::copyOffers_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QString>("file_name");
    QTest::newRow("image") << DocumentKind::Image
                           << QStringList{u"application/x-qt-image"_s, u"image/png"_s, u"image/jpeg"_s}
                           << u"Holiday.jpg"_s;
    QTest::newRow("PDF") << DocumentKind::Pdf
                         << QStringList{u"application/pdf"_s, kFileGroupDescriptorMime, kFileContentsMime}
                         << u"Holiday.pdf"_s;
    QTest::newRow("embedded document")
        << DocumentKind::Ole << QStringList{u"application/rtf"_s} << u"Holiday.rtf"_s;
}

void tst_clipboard_data::copyOffers()
{
    QFETCH(DocumentKind, kind);
    QFETCH(QStringList, formats);
    QFETCH(QString, file_name);
    // One picture serves as the image document's source and as the size reference for the offered
    // images.
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QByteArray rtf = "{\\rtf1 hello}";
    xClipDocument doc{kind, {}, u"Holiday"_s, {}};
    if (kind == DocumentKind::Image) {
        doc.class_name = u"PVX.Image.1"_s;
        doc.content = EncodeJpeg(picture);
    } else if (kind == DocumentKind::Pdf) {
        doc.class_name = u"PVX.PDF.1"_s;
        doc.content = "%PDF-1.4\n%%EOF\n";
    } else {
        // The RTF is wrapped in an embedded object, and the document content is the Form1 encoding
        // of that object's compound file.
        const xOleObject object = xOleObject::CreateFromData(u"Word.RTF.8"_s, rtf, u"letter.rtf"_s);
        doc.class_name = object.ProgId();
        doc.content = EncodeForm1(object.SaveCompoundFile());
    }
    // Each kind writes into its own export folder, named with DocumentKindCode, so the files of
    // different rows do not collide.
    const QString dir = scratch_.filePath(u"export_%1"_s.arg(DocumentKindCode(kind)));
    std::unique_ptr<QMimeData> data(MakeCopyMimeData(doc, dir));
    // Besides the kind's own formats, each copy offers the object form, a URI list and the GNOME
    // copied-files list.
    for (const QString &f :
         formats + QStringList{kFolioquellObjectMime, u"text/uri-list"_s, kGnomeCopiedFilesMime})
        QVERIFY2(data->hasFormat(f), qPrintable(f));

    // The document as a file.
    const QString file = dir + u'/' + file_name;
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
    // The GNOME list is the word "copy", a newline and the encoded file URL.
    QCOMPARE(data->data(kGnomeCopiedFilesMime), "copy\n" + QUrl::fromLocalFile(file).toEncoded());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray on_disk = f.readAll();

    xClipDocument own;
    QVERIFY(DecodeClipDocument(data->data(kFolioquellObjectMime), &own));
    QCOMPARE(own.content, doc.content);
    QCOMPARE(own.name, doc.name);
    if (kind == DocumentKind::Image) {
        // For an image, the exported file and image/jpeg hold the JPEG bytes unchanged.
        QCOMPARE(on_disk, doc.content);
        QCOMPARE(data->data(u"image/jpeg"_s), doc.content);
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), picture.size());
        // image/png is encoded again from the same picture, so only its size can be compared.
        QCOMPARE(QImage::fromData(data->data(u"image/png"_s), "PNG").size(), picture.size());
    } else if (kind == DocumentKind::Pdf) {
        QCOMPARE(on_disk, doc.content);
        QCOMPARE(data->data(u"application/pdf"_s), doc.content);
        QCOMPARE(data->data(kFileContentsMime), doc.content);
        // The PDF is also offered as a virtual file, named with the .pdf extension and sized to
        // match the content.
        const QList<xVirtualFile> files = ParseFileGroupDescriptor(data->data(kFileGroupDescriptorMime));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].name, u"Holiday.pdf"_s);
        QCOMPARE(files[0].size, quint64(doc.content.size()));
    } else {
        // For an embedded document, both the file and application/rtf hold the bare RTF, not its
        // wrapper.
        QCOMPARE(on_disk, rtf);
        QCOMPARE(data->data(u"application/rtf"_s), rtf);
    }
    // Paste takes the program's own form first.
    const xPasteOffer offer = ReadPasteOffer(data.get(), Types(), true);
    QCOMPARE(offer.source, xPasteSource::Object);
    QCOMPARE(offer.objects.value(0).content, doc.content);
}

void tst_clipboard_data::pasteOffer_data()
{
    // A row's bytes after '|' become the format's data; a "uri=" row becomes the URL list instead.
    QTest::addColumn<QStringList>("formats"); // "format|bytes"; "uri=path" for a file list
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("extension");
    // The file is created for each row in pasteOffer, so the URL rows point at a file that exists.
    const QString pdf_path = scratch_.filePath(u"pasted.pdf"_s);
    QTest::newRow("files of a file manager")
        << QStringList{u"uri="_s + pdf_path} << int(xPasteSource::Files) << QString();
    QTest::newRow("GNOME's file list")
        << QStringList{kGnomeCopiedFilesMime + u"|copy\n"_s + QUrl::fromLocalFile(pdf_path).toString()}
        << int(xPasteSource::Files) << QString();
    QTest::newRow("a web address is no file")
        << QStringList{u"uri=http://example.org/a.pdf"_s} << int(xPasteSource::None) << QString();
    // The descriptor's bytes are never valid, yet the offer is VirtualFiles, so the choice rests
    // on both formats being present.
    QTest::newRow("descriptor with contents")
        << QStringList{kFileGroupDescriptorMime + u"|d"_s, kFileContentsMime + u"|x"_s}
        << int(xPasteSource::VirtualFiles) << QString();
    QTest::newRow("descriptor without contents")
        << QStringList{kFileGroupDescriptorMime + u"|d"_s} << int(xPasteSource::None) << QString();
    QTest::newRow("a picture") << QStringList{u"image/png|png"_s} << int(xPasteSource::Image) << QString();
    // The text/plain entry is passed over in favour of the PDF bytes, and the type table supplies
    // the extension.
    QTest::newRow("a PDF's bytes") << QStringList{u"text/plain|x"_s, u"application/pdf|%PDF"_s}
                                   << int(xPasteSource::FileBytes) << u".PDF"_s;
    QTest::newRow("an RTF's bytes") << QStringList{u"application/rtf|{\\rtf1}"_s}
                                    << int(xPasteSource::FileBytes) << u".RTF"_s;
    QTest::newRow("plain text") << QStringList{u"text/plain|hello"_s} << int(xPasteSource::None) << QString();
    // Files win over a picture offered alongside them.
    QTest::newRow("files before a picture")
        << QStringList{u"image/png|png"_s, u"uri="_s + pdf_path} << int(xPasteSource::Files) << QString();
}

void tst_clipboard_data::pasteOffer()
{
    QFETCH(QStringList, formats);
    QFETCH(int, source);
    QFETCH(QString, extension);
    // The temporary QFile creates an empty file and closes it again when it is destroyed.
    QFile(scratch_.filePath(u"pasted.pdf"_s)).open(QIODevice::WriteOnly);
    QMimeData data;
    for (const QString &f : formats) {
        const qsizetype eq = f.indexOf(u'|');
        // fromUserInput turns a local path into a file URL and keeps an http address as it is.
        if (f.startsWith(u"uri="_s))
            data.setUrls({QUrl::fromUserInput(f.mid(4))});
        else if (f.startsWith(u"image/"_s))
            data.setImageData(QImage(4, 4, QImage::Format_RGB32));
        else
            data.setData(f.left(eq), f.mid(eq + 1).toUtf8());
    }
    // Here the program's own form is not preferred.
    QCOMPARE(int(ReadPasteOffer(&data, Types(), false).source), source);
    const xPasteOffer offer = ReadPasteOffer(&data, Types(), false);
    QCOMPARE(offer.extension, extension);
}

void tst_clipboard_data::preparedFromClipboard()
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const xClipDocument image{DocumentKind::Image, u"PVX.Image.1"_s, u"Red"_s, EncodeJpeg(picture)};
    xPreparedDocument p = PrepareClipDocument(image, false);
    // The JPEG bytes are stored as they came, without a second encode.
    QCOMPARE(p.content.stored, image.content); // not encoded again
    QCOMPARE(p.content.kind, DocumentKind::Image);
    QCOMPARE(p.name, u"Red"_s);
    QVERIFY(!p.icons.large.isEmpty());
    // A picture that does not read, or no picture at all, is refused.
    xClipDocument broken = image;
    broken.content = "not a JPEG";
    // Bytes that do not decode as a JPEG make PrepareClipDocument throw xError, as does a null
    // QImage given to PrepareImage.
    QVERIFY_THROWS_EXCEPTION(xError, PrepareClipDocument(broken, false));
    QVERIFY_THROWS_EXCEPTION(xError, PrepareImage(QImage(), u"x"_s, false));

    p = PreparePdfBytes("%PDF-1.4\n%%EOF\n", u"Paper"_s, true);
    QCOMPARE(p.content.kind, DocumentKind::Pdf);
    // The third argument asked for compression, and the stored content is marked as compressed.
    QVERIFY(p.content.compressed);
    QVERIFY(!p.icons.small.isEmpty());

    // The ".RTF" extension decides the kind, not the name's ".jpg", and the name is kept as given.
    p = PrepareFileBytes("{\\rtf1 hi}", u".RTF"_s, u"My.letter.jpg"_s, false, scratch_.path());
    QCOMPARE(p.content.kind, DocumentKind::Ole);
    QCOMPARE(p.content.class_name, u"Word.RTF.8"_s);
    // The embedded object holds exactly the bytes that were pasted.
    QCOMPARE(p.content.object.NativeBytes(), QByteArray("{\\rtf1 hi}"));
    QCOMPARE(p.name, u"My.letter.jpg"_s);
}

QTEST_GUILESS_MAIN(tst_clipboard_data)
#include "tst_clipboard_data.moc"
