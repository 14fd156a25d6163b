// Tests of the import walks on real databases: the wizard's tree becomes folders and documents in tree
// order, a failing file fails alone, a stop keeps what was done, a pause loses nothing, and pasted folders
// that receive nothing are removed again. On SQLite, PostgreSQL and MariaDB.
// needs: servers
#include "core/db/folder_ops.h"
#include "core/import/import_walk.h"
#include "core/shell/errors.h"
#include "core/store/file_kind.h"
#include "support/folder_contents.h"
#include "support/store_test_util.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Records what the walk reports; optionally stops or pauses at a file.
class RecordingSink : public xDatabaseImportSink
{
public:
    using xDatabaseImportSink::xDatabaseImportSink;
    QStringList failed;
    QList<int> bar; // done * 100 / found after each file
    std::function<void(int done)> on_start;

    void FileStarted(const QString &, int done, int) override
    {
        if (on_start)
            on_start(done);
    }
    void FileFailed(const QString &path, const QString &) override
    {
        failed.append(QFileInfo(path).fileName());
    }
    void FileFinished(int done, int found) override { bar.append(found > 0 ? done * 100 / found : -1); }
};

} // namespace

class tst_import_walk : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    int trees_ = 0;

    // A new disk folder holding the files (relative paths); a name ending in ".jpg" holds no picture.
    QString MakeTree(const QStringList &files)
    {
        const QString base = scratch_.filePath(u"disk%1"_s.arg(++trees_));
        for (const QString &f : files) {
            const QString path = base + u'/' + f;
            QDir().mkpath(f.endsWith(u'/') ? path : QFileInfo(path).path());
            if (!f.endsWith(u'/'))
                WriteFile(path, f.endsWith(u".jpg"_s) ? QByteArray("not a picture") : f.toUtf8() + '\n');
        }
        return base;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void wizardTree_data() { AddTestSourceRows(scratch_.path()); }
    void wizardTree();
    void stopAndPause_data();
    void stopAndPause();
    void folderFailureEndsWalk();
    void pastedFiles_data() { AddTestSourceRows(scratch_.path()); }
    void pastedFiles();
    void fitFolderName();
};

void tst_import_walk::wizardTree()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    // The example of the manual as a Linux tree, a second source folder without a match, a failing file.
    const QString docs = MakeTree({u"Docs/a.doc"_s, u"Docs/Sub/b.doc"_s, u"Docs/Sub/bad.jpg"_s});
    const QString empty = MakeTree({u"Empty/x.txt"_s});
    xImportTree tree;
    xFolderScan({u".DOC"_s, u".JPG"_s}).Scan({docs + u"/Docs"_s, empty + u"/Empty"_s}, tree);
    QCOMPARE(tree.found_count, 3);

    xDocTarget target = fx.target(false);
    RecordingSink sink(*fx.db, target);
    xImportControl control;
    const xImportResult r = ImportTree(tree, 0, {}, sink, control);
    QVERIFY(tree.IsEmpty());
    QCOMPARE(r.done, 3);
    QCOMPARE(r.imported, 2);
    QCOMPARE(r.failed, 1);
    QCOMPARE(sink.failed, QStringList{u"bad.jpg"_s});
    QCOMPARE(sink.bar, (QList<int>{33, 66, 100}));
    QVERIFY(!r.stopped && r.folder_error.isEmpty());
    QCOMPARE(r.folders.size(), 2);

    // Folder names fit the engine's column: a full path keeps its end.
    const int limit = FolderNameLimit(*fx.db);
    const QStringList expected{FitFolderName(docs + u"/Docs"_s, limit), u"  Sub/"_s, u"    b"_s, u"  a"_s,
                               FitFolderName(empty + u"/Empty"_s, limit) + u'/'};
    QStringList got = FolderContents(fx.link(), -1);
    got.removeAll(u"Inbox/"_s);
    QCOMPARE(got.value(0), expected[0] + u'/');
    QCOMPARE(got.mid(1), expected.mid(1));
    QCOMPARE(fx.count(u"doc"_s), 2);
    QCOMPARE(fx.count(u"referenc"_s), 2);
}

void tst_import_walk::stopAndPause_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("imported");
    QTest::newRow("stop at the second file") << true << 2;
    QTest::newRow("pause at the second file, then go on") << false << 10;
}

void tst_import_walk::stopAndPause()
{
    QFETCH(bool, stop);
    QFETCH(int, imported);
    const TestSource source = AllTestSources(scratch_.path()).first();
    StoreFixture fx(source);
    QStringList files;
    for (int i = 1; i <= 10; ++i)
        files.append(u"Ten/f%1.doc"_s.arg(i, 2, 10, QChar(u'0')));
    const QString base = MakeTree(files);
    xImportTree tree;
    xFolderScan({u".DOC"_s}).Scan({base + u"/Ten"_s}, tree);
    QStringList order; // the file nodes in tree order, as they are to be imported
    for (const auto &n : tree.roots[0]->children)
        order.append(u"  "_s + DocumentNameFromPath(n->path));

    xDocTarget target = fx.target(false);
    RecordingSink sink(*fx.db, target);
    xImportControl control;
    std::thread resumer;
    sink.on_start = [&](int done) {
        if (done != 2)
            return;
        if (stop) {
            control.RequestStop();
        } else {
            // The walk waits before the third file until another thread lets it go on.
            control.Pause();
            resumer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                control.Resume();
            });
        }
    };
    const xImportResult r = ImportTree(tree, kTestFolder, {}, sink, control);
    if (resumer.joinable())
        resumer.join();
    QCOMPARE(r.stopped, stop);
    QCOMPARE(r.imported, imported);
    QCOMPARE(fx.count(u"doc"_s), imported);
    // Each file once, in tree order.
    QCOMPARE(FolderContents(fx.link(), kTestFolder).mid(1), order.mid(0, imported));
}

void tst_import_walk::folderFailureEndsWalk()
{
    StoreFixture fx(AllTestSources(scratch_.path()).first());
    const QString base = MakeTree({u"R/Sub/b.doc"_s, u"R/a.doc"_s, u"Q/c.doc"_s});
    xImportTree tree;
    xFolderScan({u".DOC"_s}).Scan({base + u"/R"_s, base + u"/Q"_s}, tree);
    struct FailingSink : RecordingSink
    {
        using RecordingSink::RecordingSink;
        int CreateFolder(int parent, const QString &name) override
        {
            if (name == u"Sub"_s)
                throw xError(u"No space left on device"_s);
            return RecordingSink::CreateFolder(parent, name);
        }
    };
    xDocTarget target = fx.target(false);
    FailingSink sink(*fx.db, target);
    xImportControl control;
    const xImportResult r = ImportTree(tree, kTestFolder, {}, sink, control);
    // Nothing after the folder that could not be made: not its files, not the next source folder.
    QCOMPARE(r.folder_error, u"The folder \"Sub\" could not be created: No space left on device"_s);
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.folders.size(), 1);
    QCOMPARE(fx.count(u"doc"_s), 0);
    QCOMPARE(QueryValue(fx.link(), u"select count(*) from folders"_s).toInt(), 2);
}

void tst_import_walk::pastedFiles()
{
    FQ_FETCH_SOURCE(source);
    StoreFixture fx(source);
    const QString base = MakeTree({u"one.doc"_s, u"skip.xyz"_s, u"Tree/two.doc"_s, u"Tree/Nothing/only.xyz"_s,
                                   u"Tree/.hidden/h.doc"_s, u"Tree/Deep/Deeper/three.doc"_s, u"Void/"_s});
    xDocTarget target = fx.target(false);
    RecordingSink sink(*fx.db, target);
    xImportControl control;
    const auto is_doc = [](const QString &name) { return name.endsWith(u".doc"_s); };
    const xImportResult r = ImportPastedFiles(
        {base + u"/one.doc"_s, base + u"/skip.xyz"_s, base + u"/Tree/"_s, base + u"/Void"_s}, kTestFolder, {},
        is_doc, sink, control);
    QCOMPARE(r.imported, 3);
    QCOMPARE(r.folders.size(), 1); // "Void" was made and removed again
    const int limit = FolderNameLimit(*fx.db);
    QStringList got = FolderContents(fx.link(), kTestFolder);
    QCOMPARE(got.first(), FitFolderName(base + u"/Tree"_s, limit) + u'/');
    QVERIFY2(got.contains(u"  Deep/"_s) && got.contains(u"    Deeper/"_s) && got.contains(u"      three"_s),
             qPrintable(got.join(u'|')));
    QVERIFY(got.contains(u"  two"_s));
    QVERIFY(got.contains(u"one"_s));
    QVERIFY2(!got.join(u'|').contains(u"Nothing"_s) && !got.join(u'|').contains(u"Void"_s) &&
                 !got.join(u'|').contains(u"hidden"_s),
             qPrintable(got.join(u'|')));
    QCOMPARE(QueryValue(fx.link(), u"select count(*) from folders"_s).toInt(), 1 + 3);
}

void tst_import_walk::fitFolderName()
{
    QCOMPARE(FitFolderName(u"/home/a/Docs"_s, 0), u"/home/a/Docs"_s);
    QCOMPARE(FitFolderName(u"/home/a/Docs"_s, 12), u"/home/a/Docs"_s);
    QCOMPARE(FitFolderName(u"/home/a/Docs"_s, 8), QChar(0x2026) + u"/a/Docs"_s);
    QCOMPARE(FitFolderName(u"A rather long folder name"_s, 8), u"A rather"_s);
}

QTEST_GUILESS_MAIN(tst_import_walk)
#include "tst_import_walk.moc"
