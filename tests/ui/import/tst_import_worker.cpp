// Tests of the import worker with the progress dialog, offscreen on a real database: the manual's example
// as a Linux tree, two roots with one empty, a failing file with its box and the bar at 100, the stop
// question answered Yes and No at the second of ten files, a window that keeps running while a large
// picture is converted, and pasted folders in paste mode.
#include "core/import/import_walk.h"
#include "support/import_fixture.h"
#include "ui/import/imp_progr_form.h"
#include "ui/import/imp_thread.h"
#include "ui/shell/message_box.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_import_worker : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    // Counter appended by Dir, so every test and every data row gets fresh paths and never reuses
    // an earlier database or disk tree.
    int n_ = 0;

    // For example, the first call Dir("db") gives scratch/db1 and the next, Dir("disk"), gives
    // scratch/disk2.
    QString Dir(const QString &what) { return scratch_.filePath(what + QString::number(++n_)); }

    // The found-documents tree of the folders for the extensions.
    static xImportTree Scan(const QStringList &folders, const QStringList &exts)
    {
        xImportTree tree;
        // The tests pass upper-case extensions such as ".DOC" and expect lower-case files like
        // a.doc to be found.
        xFolderScan(exts).Scan(folders, tree);
        return tree;
    }

    // Runs the wizard's import of tree into dest with a dialog of the test's own.
    static xImportResult Run(ImportFixture &fx, Timp_progr &dialog, xImportTree &tree, int dest)
    {
        xDocTarget target = fx.store->target(false);
        // RunImportWithProgress returns the result when the import ends, so the callback's
        // references to tree and dest stay valid while it runs.
        return RunImportWithProgress(dialog, fx.db(), target,
                                     [&](xImportSink &sink, xImportControl &control) {
                                         return ImportTree(tree, dest, {}, sink, control);
                                     });
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode points QStandardPaths at test locations, so the settings and data written
        // here stay apart from a real user's.
        QStandardPaths::setTestModeEnabled(true);
        // The tests expect boxes not to wait for a user: answers come from MsgBox::QueueAnswer and
        // shown boxes are read back with MsgBox::Recorded.
        MsgBox::SetUnattended(true);
    }
    void cleanup()
    {
        MsgBox::ClearHooks();
        // Runs after every test function and data row. Unattended mode is set again after the
        // hooks are cleared, so the next test starts as after initTestCase.
        MsgBox::SetUnattended(true);
    }
    void manualExampleAndEmptyRoot();
    void failingFile();
    void stopQuestion_data();
    void stopQuestion();
    void windowRunsDuringLargePicture();
    void pastedFolders_data();
    void pastedFolders();
};

void tst_import_worker::manualExampleAndEmptyRoot()
{
    ImportFixture fx(Dir(u"db"_s));
    const QString disk =
        MakeDiskTree(Dir(u"disk"_s), {u"Docs/a.doc"_s, u"Docs/Sub/b.doc"_s, u"Spare/x.txt"_s});
    // The .DOC filter leaves x.txt out, so Spare is a root with no documents, while Docs holds
    // a.doc and Sub/b.doc.
    xImportTree tree = Scan({disk + u"/Docs"_s, disk + u"/Spare"_s}, {u".DOC"_s});
    // Unlike Run, this goes through fx.env and not through a dialog owned by the test.
    const xImportOutcome out = ImportTreeWithProgress(tree, 0, fx.env);
    QCOMPARE(out.documents.size(), 2);
    QCOMPARE(out.folders.size(), 2);
    QVERIFY(!out.stopped);
    // Neither the import nor the empty root shows any box.
    QVERIFY(MsgBox::Recorded().isEmpty());
    // The source folder under the root holds Sub (with b) and a; the second source folder is empty.
    QCOMPARE(fx.Contents(-1),
             (QStringList{disk + u"/Docs/"_s, u"  Sub/"_s, u"    b"_s, u"  a"_s, disk + u"/Spare/"_s}));
}

void tst_import_worker::failingFile()
{
    ImportFixture fx(Dir(u"db"_s));
    // bad.jpg is the file the test expects to fail; it lies between the two documents.
    const QString disk = MakeDiskTree(Dir(u"disk"_s), {u"R/one.doc"_s, u"R/bad.jpg"_s, u"R/two.doc"_s});
    xImportTree tree = Scan({disk + u"/R"_s}, {u".DOC"_s, u".JPG"_s});
    Timp_progr dialog;
    int shown = 0;
    // FileShown gives the path and the running count, so with three files done must read 1, 2, 3
    // as the slot is called.
    connect(&dialog, &Timp_progr::FileShown, this, [&](const QString &path, int done) {
        ++shown;
        QCOMPARE(dialog.Label1->text(), path);
        QVERIFY(!dialog.Image1->pixmap().isNull());
        QCOMPARE(done, shown);
    });
    const xImportResult r = Run(fx, dialog, tree, kTestFolder);
    // The failing file is shown too, so three files are shown but only two are imported.
    QCOMPARE(shown, 3);
    QCOMPARE(r.imported, 2);
    QCOMPARE(fx.store->count(u"doc"_s), 2);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    const MsgBox::Record box = MsgBox::Recorded().first();
    QCOMPARE(box.caption, u"Import Error"_s);
    QCOMPARE(box.icon, QMessageBox::Warning);
    // The box text starts with the full path of the failing file on its first line; the lines
    // after it must not be empty.
    QCOMPARE(box.text.section(u'\n', 0, 0), disk + u"/R/bad.jpg"_s);
    QVERIFY(!box.text.section(u'\n', 1).isEmpty());
    // The bar still reaches 100 and the dialog is accepted although one file failed.
    QCOMPARE(dialog.ProgressBar1->value(), 100);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void tst_import_worker::stopQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("documents");
    // With Yes, the question comes while the second file is shown; that file still finishes, so
    // two documents are stored.
    QTest::newRow("Yes: the file in flight is finished, nothing more") << true << 2;
    QTest::newRow("No: every file once") << false << 10;
}

void tst_import_worker::stopQuestion()
{
    QFETCH(bool, yes);
    QFETCH(int, documents);
    ImportFixture fx(Dir(u"db"_s));
    QStringList files;
    for (int i = 1; i <= 10; ++i)
        files.append(u"Ten/f%1.doc"_s.arg(i, 2, 10, QChar(u'0')));
    const QString disk = MakeDiskTree(Dir(u"disk"_s), files);
    xImportTree tree = Scan({disk + u"/Ten"_s}, {u".DOC"_s});
    QStringList order;
    for (const auto &n : tree.roots[0]->children)
        order.append(u"  "_s + n->text.chopped(4));

    Timp_progr dialog;
    connect(&dialog, &Timp_progr::FileShown, this, [&](const QString &, int done) {
        if (done != 2)
            return;
        // The answer is queued before the click, because clicking Button1 asks the question at
        // once.
        MsgBox::QueueAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        dialog.Button1->click();
    });
    const xImportResult r = Run(fx, dialog, tree, kTestFolder);
    QCOMPARE(r.stopped, yes);
    // Yes ends the dialog rejected; No lets it run to the end and be accepted.
    QCOMPARE(dialog.result(), int(yes ? QDialog::Rejected : QDialog::Accepted));
    // The question, with its texts.
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().caption, u"Document Import"_s);
    QCOMPARE(MsgBox::Recorded().first().text, u"Do you want to stop the import process?"_s);
    QCOMPARE(MsgBox::Recorded().first().icon, QMessageBox::Question);
    QCOMPARE(fx.store->count(u"doc"_s), documents);
    // mid(1) skips the folder's own first line; the first 2 or all 10 documents must follow in
    // scan order.
    QCOMPARE(fx.Contents(kTestFolder).mid(1), order.mid(0, documents));
}

void tst_import_worker::windowRunsDuringLargePicture()
{
    ImportFixture fx(Dir(u"db"_s));
    const QString disk = Dir(u"disk"_s);
    QDir().mkpath(disk + u"/Big"_s);
    // 4000 by 3000 pixels makes the conversion last several 10 ms timer intervals.
    WriteImage(disk + u"/Big/photo.png"_s, TestPicture(4000, 3000), "PNG");
    xImportTree tree = Scan({disk + u"/Big"_s}, {u".PNG"_s});
    Timp_progr dialog;
    // The GUI thread's timer keeps firing while the worker decodes and encodes the picture.
    int ticks = -1;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (ticks >= 0)
            ++ticks;
    });
    timer.start();
    connect(&dialog, &Timp_progr::FileShown, this, [&] { ticks = 0; });
    const xImportResult r = Run(fx, dialog, tree, kTestFolder);
    QCOMPARE(r.imported, 1);
    // Three ticks or more show the GUI event loop ran during the conversion; on failure the tick
    // count is printed.
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
}

void tst_import_worker::pastedFolders_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("empty folder removed after the question") << true;
    QTest::newRow("kept when the answer is No") << false;
}

void tst_import_worker::pastedFolders()
{
    QFETCH(bool, remove);
    ImportFixture fx(Dir(u"db"_s));
    // skip.xyz is not expected among the two documents, and Void is a folder with nothing in it.
    const QString disk =
        MakeDiskTree(Dir(u"disk"_s), {u"top.pdf"_s, u"Box/in.pdf"_s, u"Box/skip.xyz"_s, u"Void/"_s});
    // The question before "Void" is removed.
    MsgBox::QueueAnswer(remove ? QMessageBox::Yes : QMessageBox::No);
    const xImportOutcome out = ImportPastedFilesWithProgress(
        {disk + u"/top.pdf"_s, disk + u"/Box"_s, disk + u"/Void"_s}, kTestFolder, fx.env);
    QCOMPARE(out.documents.size(), 2);
    QCOMPARE(MsgBox::Recorded().size(), 1);
    QCOMPARE(MsgBox::Recorded().first().text, u"Do you want to delete folder '%1'"_s.arg(disk + u"/Void"_s));
    // Folders come before documents: Box with in, then Void only when it was kept, then top.
    QStringList expected{disk + u"/Box/"_s, u"  in"_s};
    if (!remove)
        expected.append(disk + u"/Void/"_s);
    expected.append(u"top"_s);
    QCOMPARE(fx.Contents(kTestFolder), expected);
}

QTEST_MAIN(tst_import_worker)
#include "tst_import_worker.moc"
