// Tests of Copy and Paste offscreen on a real database: each kind copied and pasted into another folder keeps
// its bytes and name (a compressed PDF copies whole), virtual files of other programs, pictures, a file's
// bytes, pasted file lists, and the refusals (nothing usable, a descriptor without contents, a picture
// that does not read, no folder).
#include "core/db/kinds.h"
#include "core/store/clipboard_data.h"
#include "support/import_fixture.h"
#include "ui/docs/nd_props_form.h"
#include "ui/shell/message_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Each test builds a fresh ImportFixture with a second top-level folder, kOtherFolder, as the
// paste destination. It then fills the clipboard, either through CopyDocument or with hand-made
// QMimeData, and checks UpdatePasteCommand's enable result. Finally it runs PasteDocuments and
// reads the stored documents back through ReadClipDocument and the fixture's store. MsgBox hooks
// answer dialogs ahead of time and record each message. cleanup() clears hooks, restores
// unattended mode and empties the clipboard, so no queued answer or clipboard content leaks into
// the next test.
constexpr int kOtherFolder = 8;

// Answers the New Document Properties dialog with a name.
void AnswerName(const QString &name)
{
    // The queued callback stands in for running the dialog: it casts the dialog to Tnd_props,
    // types the name into Edit1 and reports Accepted, so the paste takes that name without a
    // person.
    MsgBox::QueueDialog([name](QDialog *d) {
        static_cast<Tnd_props *>(d)->Edit1->setText(name);
        return int(QDialog::Accepted);
    });
}

QList<int> DocsIn(xDbLink &link, int folder)
{
    QList<int> ids;
    // Ordered by doc_id so the result can be compared directly with an expected QList.
    QSqlQuery q = link.Exec(u"select doc_id from referenc where folder_id=? order by doc_id"_s, {folder});
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

} // namespace

class tst_clipboard_commands : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    // Makes every Dir() path unique: db1, then disk2, and so on, so no two fixtures or disk trees
    // share a directory.
    int n_ = 0;
    // One properties form for all fixtures; its address goes into each fixture's env, and as a
    // member it outlives every fixture a test creates.
    Tnd_props nd_props_;

    QString Dir(const QString &what) { return scratch_.filePath(what + QString::number(++n_)); }

    std::unique_ptr<ImportFixture> Fixture(bool compress = false)
    {
        auto fx = std::make_unique<ImportFixture>(Dir(u"db"_s), compress);
        // Parent 0 puts "Other" at the top level, beside kTestFolder, so a paste lands in a folder
        // the source document is not in.
        fx->link().Exec(u"insert into folders (f_name, f_id, f_parent) values ('Other', ?, 0)"_s,
                        {kOtherFolder});
        fx->env.nd_props = &nd_props_;
        return fx;
    }

    QString PdfFile(const QString &name)
    {
        const QString path = Dir(u"pdf"_s) + u'/' + name;
        QDir().mkpath(QFileInfo(path).path());
        QPdfWriter writer(path);
        QPainter p(&writer);
        // Text repeated 20 times gives a stored compressed form that differs from the file's
        // bytes; copyThenPaste checks that difference. The painter and writer finish the file when
        // they leave scope at the return.
        p.drawText(100, 100, u"A page of text that compresses well. "_s.repeated(20));
        return path;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        MsgBox::SetUnattended(true);
    }
    // Runs after every test function, so a failed test cannot leave queued answers, recorded
    // messages or clipboard data behind.
    void cleanup()
    {
        MsgBox::ClearHooks();
        MsgBox::SetUnattended(true);
        QGuiApplication::clipboard()->clear();
    }
    void copyThenPaste_data();
    void copyThenPaste();
    void virtualFilesOfAnotherProgram();
    void refusals();
    void pictureAndFileBytes();
    void pastedFileList();
};

void tst_clipboard_commands::copyThenPaste_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("compress");
    QTest::newRow("image") << u"photo.png"_s << false;
    QTest::newRow("PDF") << u"paper.pdf"_s << false;
    // The copy must still carry the whole uncompressed PDF, even though the store holds it
    // compressed.
    QTest::newRow("PDF stored compressed") << u"paper.pdf"_s << true;
    QTest::newRow("embedded document") << u"letter.rtf"_s << true;
}

void tst_clipboard_commands::copyThenPaste()
{
    QFETCH(QString, file);
    QFETCH(bool, compress);
    auto fx = Fixture(compress);
    QString path;
    if (file.endsWith(u".pdf"_s))
        path = PdfFile(file);
    else
        path = MakeDiskTree(Dir(u"disk"_s), {file}) + u'/' + file;
    xDocTarget target = fx->store->target(compress);
    const int id = AddDocumentFromFile(target, path, QString(), kTestFolder);
    const xClipDocument original = ReadClipDocument(fx->link(), id);
    if (compress)
        QVERIFY(fx->store->blob(id) != original.content);

    QVERIFY(CopyDocument(fx->env, id));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasFormat(kFolioquellObjectMime));
    // Only PDFs are checked for the virtual-file formats: the descriptor's size and name must
    // match the original bytes.
    if (original.kind == DocumentKind::Pdf) {
        // The whole PDF, whatever its stored form.
        const QList<xVirtualFile> files = ParseFileGroupDescriptor(data->data(kFileGroupDescriptorMime));
        QCOMPARE(files.value(0).size, quint64(original.content.size()));
        QCOMPARE(files.value(0).name, u"paper.pdf"_s);
        QCOMPARE(data->data(kFileContentsMime), original.content);
    }
    // UpdatePasteCommand returns whether Paste is enabled for the current clipboard.
    QVERIFY(UpdatePasteCommand(fx->env));

    const xImportOutcome out = PasteDocuments(fx->env, kOtherFolder);
    // On failure, prints the first recorded message's text.
    QVERIFY2(MsgBox::Recorded().isEmpty(), qPrintable(MsgBox::Recorded().value(0).text));
    QCOMPARE(out.documents.size(), 1);
    const int pasted = out.documents.first();
    QCOMPARE(DocsIn(fx->link(), kOtherFolder), QList<int>{pasted});
    const xClipDocument copy = ReadClipDocument(fx->link(), pasted);
    QCOMPARE(copy.kind, original.kind);
    QCOMPARE(copy.class_name, original.class_name);
    QCOMPARE(copy.name, original.name);
    QCOMPARE(copy.content, original.content);
    QCOMPARE(fx->store->entryValue(pasted, u"doc_type"_s), fx->store->entryValue(id, u"doc_type"_s));
    // The pasted copy follows the fixture's compress setting, whatever form the clipboard carried.
    QCOMPARE(fx->store->docValue(pasted, u"compressed"_s).toInt(), compress ? 1 : 0);
    QVERIFY(!fx->store->entryValue(pasted, u"s_icon"_s).toByteArray().isEmpty());
}

void tst_clipboard_commands::virtualFilesOfAnotherProgram()
{
    auto fx = Fixture();
    // Two virtual files, the second no PDF at all: each becomes a PDF document with an entry of its own.
    const QByteArray one = "%PDF-1.4\n%%EOF\n", two = "plain text, not a PDF";
    // Windows' ANSI file group descriptor: a 4-byte count, then 332-byte records, each with its
    // low size word at record offset 68 and its name at 72. For two files that is 4 + 2 × 332 =
    // 668 bytes; the names are terminated by the zeroed rest of the block.
    QByteArray block(668, '\0');
    qToLittleEndian<quint32>(2, block.data());
    qToLittleEndian<quint32>(quint32(one.size()), block.data() + 72);
    std::memcpy(block.data() + 76, "First.pdf", 9);
    qToLittleEndian<quint32>(quint32(two.size()), block.data() + 72 + 332);
    std::memcpy(block.data() + 76 + 332, "notes.txt", 9);
    auto *data = new QMimeData;
    data->setData(kFileGroupDescriptorMime, block);
    // Both files' bytes in one block: the first 15 bytes belong to First.pdf, the remaining 21 to
    // notes.txt, split by the sizes in the descriptor.
    data->setData(kFileContentsMime, one + two);
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(UpdatePasteCommand(fx->env));
    const xImportOutcome out = PasteDocuments(fx->env, kOtherFolder);
    QCOMPARE(out.documents.size(), 2);
    QCOMPARE(fx->Contents(kOtherFolder), (QStringList{u"First"_s, u"notes"_s}));
    QCOMPARE(ReadClipDocument(fx->link(), out.documents[1]).content, two);
    // The second file is stored as a PDF document although its bytes are plain text.
    QCOMPARE(ReadClipDocument(fx->link(), out.documents[1]).kind, DocumentKind::Pdf);
    QCOMPARE(fx->store->count(u"doc_refs"_s), 2);
}

void tst_clipboard_commands::refusals()
{
    auto fx = Fixture();
    // A descriptor without contents: Paste is disabled, and refused when run anyway.
    auto *data = new QMimeData;
    data->setData(kFileGroupDescriptorMime, BuildFileGroupDescriptor(u"x.pdf"_s, 10));
    QGuiApplication::clipboard()->setMimeData(data);
    // Without contents, Paste is disabled; the forced paste below records exactly one warning.
    QVERIFY(!UpdatePasteCommand(fx->env));
    QVERIFY(PasteDocuments(fx->env, kOtherFolder).documents.isEmpty());
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().last().text,
             u"Clipboard does not contain correct ActiveX document or image"_s);
    QCOMPARE(MsgBox::Recorded().last().caption, u"Warning"_s);
    QCOMPARE(MsgBox::Recorded().last().icon, QMessageBox::Warning);

    // Contents shorter than the descriptor says.
    data = new QMimeData;
    // The descriptor claims 10 bytes, but only 4 follow.
    data->setData(kFileGroupDescriptorMime, BuildFileGroupDescriptor(u"x.pdf"_s, 10));
    data->setData(kFileContentsMime, "%PDF");
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(PasteDocuments(fx->env, kOtherFolder).documents.isEmpty());
    QVERIFY(MsgBox::Recorded().last().text.startsWith(u"Clipboard does not contain"_s));

    // A picture that does not read is refused without a question.
    data = new QMimeData;
    data->setData(u"application/x-qt-image"_s, "not a picture");
    QGuiApplication::clipboard()->setMimeData(data);
    // The image format alone enables Paste; only decoding at paste time fails.
    QVERIFY(UpdatePasteCommand(fx->env));
    QVERIFY(PasteDocuments(fx->env, kOtherFolder).documents.isEmpty());
    QVERIFY(MsgBox::Recorded().last().text.startsWith(u"Clipboard does not contain"_s));

    // Plain text is nothing to paste.
    QGuiApplication::clipboard()->setText(u"hello"_s);
    QVERIFY(!UpdatePasteCommand(fx->env));

    // Usable content but no folder.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(picture);
    // Folder 0 is refused even though the clipboard holds a readable picture.
    QVERIFY(PasteDocuments(fx->env, 0).documents.isEmpty());
    QCOMPARE(MsgBox::Recorded().last().text, u"You can not create document outside some foder"_s);
    QCOMPARE(fx->store->count(u"doc"_s), 0);
    // Four messages in total: one for each of the three refused pastes and one for the missing
    // folder. The plain-text case only disables the command and records nothing.
    QCOMPARE(MsgBox::Recorded().size(), 4);
}

void tst_clipboard_commands::pictureAndFileBytes()
{
    auto fx = Fixture();
    // A screenshot: the name is asked.
    QImage shot = TestPicture(120, 80);
    QGuiApplication::clipboard()->setImage(shot);
    AnswerName(u"Screenshot"_s);
    xImportOutcome out = PasteDocuments(fx->env, kOtherFolder);
    QCOMPARE(out.documents.size(), 1);
    const xClipDocument image = ReadClipDocument(fx->link(), out.documents.first());
    QCOMPARE(image.kind, DocumentKind::Image);
    QCOMPARE(image.name, u"Screenshot"_s);
    // A clipboard picture is stored as JPEG at its own size.
    QCOMPARE(QImage::fromData(image.content, "JPEG").size(), shot.size());
    // Cancelling the question stores nothing.
    MsgBox::QueueDialog([](QDialog *) { return int(QDialog::Rejected); });
    QVERIFY(PasteDocuments(fx->env, kOtherFolder).documents.isEmpty());

    // A PDF's bytes under their MIME type.
    const QByteArray pdf = "%PDF-1.4\n%%EOF\n";
    auto *data = new QMimeData;
    data->setData(u"application/pdf"_s, pdf);
    QGuiApplication::clipboard()->setMimeData(data);
    AnswerName(u"From a browser"_s);
    out = PasteDocuments(fx->env, kOtherFolder);
    QCOMPARE(out.documents.size(), 1);
    const xClipDocument doc = ReadClipDocument(fx->link(), out.documents.first());
    QCOMPARE(doc.kind, DocumentKind::Pdf);
    QCOMPARE(doc.content, pdf);
    QCOMPARE(doc.name, u"From a browser"_s);
    // Two documents, the screenshot and the PDF; the cancelled paste added none.
    QCOMPARE(fx->store->count(u"doc"_s), 2);
}

void tst_clipboard_commands::pastedFileList()
{
    auto fx = Fixture();
    const QString disk =
        MakeDiskTree(Dir(u"disk"_s), {u"a.pdf"_s, u"Folder/b.pdf"_s, u"Folder/Empty/only.xyz"_s});
    auto *data = new QMimeData;
    // One file and one whole folder; the folder's tree is imported with it.
    data->setUrls({QUrl::fromLocalFile(disk + u"/a.pdf"_s), QUrl::fromLocalFile(disk + u"/Folder"_s)});
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(UpdatePasteCommand(fx->env));
    // Folder/Empty holds only only.xyz, which is not imported, so its folder is created empty; Yes
    // answers the question about deleting it.
    MsgBox::QueueAnswer(QMessageBox::Yes); // remove "Empty", made for nothing
    const xImportOutcome out = PasteDocuments(fx->env, kOtherFolder);
    QCOMPARE(out.documents.size(), 2);
    QCOMPARE(out.folders.size(), 1);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text, u"Do you want to delete folder 'Empty'"_s);
    // Contents lists a pasted folder by its full source path with a trailing slash and indents its
    // documents by two spaces; a.pdf comes after the folder.
    QCOMPARE(fx->Contents(kOtherFolder), (QStringList{disk + u"/Folder/"_s, u"  b"_s, u"a"_s}));
}

QTEST_MAIN(tst_clipboard_commands)
#include "tst_clipboard_commands.moc"
