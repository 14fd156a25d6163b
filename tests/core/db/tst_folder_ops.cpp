// Tests of the folder operations on every engine: the rows the tree loads, sibling order, creating
// and renaming folders, and deleting a folder's whole sub-tree with its documents in one transaction.
// needs: servers
#include "core/db/folder_ops.h"
#include "core/shell/errors.h"
#include "support/fault_util.h"
#include "support/folder_fixture.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace Qt::StringLiterals;

class tst_folder_ops : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadRows_data() { AddTestSourceRows(scratch_.path()); }
    void loadRows();
    void siblingOrder_data();
    void siblingOrder();
    void createAndRename_data() { AddTestSourceRows(scratch_.path()); }
    void createAndRename();
    void moveFolder_data() { AddTestSourceRows(scratch_.path()); }
    void moveFolder();
    void deleteSubTree_data() { AddTestSourceRows(scratch_.path()); }
    void deleteSubTree();
    void deleteDeclinedOrFailedKeepsAll_data() { AddTestSourceRows(scratch_.path()); }
    void deleteDeclinedOrFailedKeepsAll();
    void deleteFolderOfManyDocuments_data() { AddTestSourceRows(scratch_.path()); }
    void deleteFolderOfManyDocuments();
    void unicodeNames_data() { AddTestSourceRows(scratch_.path()); }
    void unicodeNames();
    void nameWidthCheckedFirst_data() { AddTestSourceRows(scratch_.path()); }
    void nameWidthCheckedFirst();
    void fullDiskNamesTheCause();
};

void tst_folder_ops::loadRows()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    QVERIFY(LoadFolderRows(*db).isEmpty());

    AddFolderRow(*db, 1, -1, u"Top"_s);
    AddFolderRow(*db, 2, 1, u"Child"_s);
    AddFolderRow(*db, 3, 0, u"Old top"_s); // a parent of 0 is top level too
    AddFolderRow(*db, 5, 40, u"Orphan"_s); // parent missing: not shown
    AddFolderRow(*db, 6, 5, u"Orphan child"_s);
    AddFolderRow(*db, 7, 2, u"Grandchild"_s);
    const QVector<xFolderRow> rows = LoadFolderRows(*db);
    QStringList got;
    for (const xFolderRow &r : rows)
        got.append(u"%1:%2<%3"_s.arg(r.name).arg(r.id).arg(r.parent));
    QCOMPARE(got, (QStringList{u"Top:1<-1"_s, u"Old top:3<-1"_s, u"Child:2<1"_s, u"Grandchild:7<2"_s}));
    // The folders record set is left on the whole table, open.
    QVERIFY(db->ds_folders()->Active());
    QCOMPARE(db->ds_folders()->SQLText(), u"select * from folders"_s);
}

void tst_folder_ops::siblingOrder_data()
{
    QTest::addColumn<bool>("by_name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("by name") << true << QStringList{u"Alpha"_s, u"alpha"_s, u"beta"_s};
    QTest::newRow("by identifier") << false << QStringList{u"beta"_s, u"Alpha"_s, u"alpha"_s};
}

void tst_folder_ops::siblingOrder()
{
    QFETCH(bool, by_name);
    QFETCH(QStringList, expected);
    struct F
    {
        QString name;
        int id;
    };
    QVector<F> folders{{u"alpha"_s, 3}, {u"beta"_s, 1}, {u"Alpha"_s, 2}};
    std::stable_sort(folders.begin(), folders.end(), [by_name](const F &a, const F &b) {
        return !FolderSortsBefore(b.name, b.id, a.name, a.id, by_name);
    });
    QStringList got;
    for (const F &f : folders)
        got.append(f.name);
    if (by_name) // "Alpha" and "alpha" compare alike: both before "beta", in either order
        std::sort(got.begin(), got.begin() + 2, [](const QString &a, const QString &b) { return a < b; });
    QCOMPARE(got, expected);
    // Never equal: one of two identical names always goes first.
    QVERIFY(FolderSortsBefore(u"x"_s, 1, u"X"_s, 2, true));
}

void tst_folder_ops::createAndRename()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    const int top = CreateFolderRecord(*db, 0, u"New folder"_s);
    const int child = CreateFolderRecord(*db, top, u"Sub"_s);
    QVERIFY(top > 0);
    QVERIFY(child > top);
    QCOMPARE(QueryValue(*db->Link(), u"select f_parent from folders where f_id=%1"_s.arg(top)).toInt(), -1);
    QCOMPARE(QueryValue(*db->Link(), u"select f_parent from folders where f_id=%1"_s.arg(child)).toInt(),
             top);

    const QString tricky = u"Bob's \"papers\"; --"_s;
    QVERIFY(RenameFolder(*db, child, tricky));
    QCOMPARE(FolderName(*db, child), tricky);
    QVERIFY(!RenameFolder(*db, 9999, u"nothing"_s));
    QCOMPARE(CountRowsWhere(*db, u"folders"_s), 2);
}

// A folder moved with its sub-tree, below a folder made after it too; never into itself or below itself.
void tst_folder_ops::moveFolder()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    // A > B > C, and D made last.
    AddFolderRow(*db, 1, -1, u"A"_s);
    AddFolderRow(*db, 2, 1, u"B"_s);
    AddFolderRow(*db, 3, 2, u"C"_s);
    AddFolderRow(*db, 4, -1, u"D"_s);
    const auto tree = [&db] {
        QStringList got;
        for (const xFolderRow &r : LoadFolderRows(*db))
            got.append(u"%1<%2"_s.arg(r.id).arg(r.parent));
        std::sort(got.begin(), got.end());
        return got;
    };
    for (int into : {1, 2, 3})
        QVERIFY2(!MoveFolder(*db, 1, into), qPrintable(u"into %1"_s.arg(into)));
    QVERIFY(!MoveFolder(*db, 2, 1)); // its parent already
    QCOMPARE(tree(), (QStringList{u"1<-1"_s, u"2<1"_s, u"3<2"_s, u"4<-1"_s}));

    // B below D: the loader meets B's row before D's and still shows B, and C below it.
    QVERIFY(MoveFolder(*db, 2, 4));
    QCOMPARE(tree(), (QStringList{u"1<-1"_s, u"2<4"_s, u"3<2"_s, u"4<-1"_s}));
    const QHash<int, QString> paths = FolderPaths(LoadFolderRows(*db));
    QCOMPARE(paths.value(3), u"D/B/C"_s);
    QCOMPARE(paths.value(1), u"A"_s);
    // D below C, which is below D: refused.
    QVERIFY(!MoveFolder(*db, 4, 3));
    // To the top level.
    QVERIFY(MoveFolder(*db, 3, kRootFolderId));
    QCOMPARE(tree(), (QStringList{u"1<-1"_s, u"2<4"_s, u"3<-1"_s, u"4<-1"_s}));
    QVERIFY_THROWS_EXCEPTION(xError, MoveFolder(*db, 99, 1));
    QVERIFY_THROWS_EXCEPTION(xError, MoveFolder(*db, 3, 99));
}

void tst_folder_ops::deleteSubTree()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    // A > B > C > D, and E beside them.
    AddFolderRow(*db, 1, -1, u"A"_s);
    AddFolderRow(*db, 2, 1, u"B"_s);
    AddFolderRow(*db, 3, 2, u"C"_s);
    AddFolderRow(*db, 4, 3, u"D"_s);
    AddFolderRow(*db, 5, -1, u"E"_s);
    AddDocumentRows(*db, 11, 1, u"in A"_s);
    AddDocumentRows(*db, 12, 3, u"in C"_s);
    AddDocumentRows(*db, 13, 4, u"in D and E"_s);
    AddReferenceRow(*db, 13, 5);
    AddDocumentRows(*db, 14, 5, u"in E only"_s);

    QStringList asked;
    QVERIFY(DeleteFolderTree(*db, 1, false, [&asked](const QString &name, int kept) {
        asked.append(name + u'/' + QString::number(kept));
        return true;
    }));
    // The sub-folders go without a question; the question knows that one document stays elsewhere.
    QCOMPARE(asked, QStringList{u"A/1"_s});
    QCOMPARE(QueryColumn(*db->Link(), u"select f_id from folders"_s), QStringList{u"5"_s});
    // A document that was also in E keeps its place there (deleting a folder never deletes what the user
    // placed in another one); documents found only in the tree are gone.
    QCOMPARE(QueryColumn(*db->Link(), u"select id from doc order by id"_s), (QStringList{u"13"_s, u"14"_s}));
    QCOMPARE(QueryColumn(*db->Link(), u"select doc_id from doc_refs order by doc_id"_s),
             (QStringList{u"13"_s, u"14"_s}));
    QCOMPARE(QueryColumn(*db->Link(), u"select doc_id from referenc order by doc_id"_s),
             (QStringList{u"13"_s, u"14"_s}));
    QCOMPARE(QueryColumn(*db->Link(), u"select folder_id from referenc"_s), (QStringList{u"5"_s, u"5"_s}));
    QVERIFY(FolderDeletionQuestion(u"A"_s, 1).contains(u"1 document(s)"_s));
    QCOMPARE(FolderDeletionQuestion(u"A"_s, 0), u"Do you want to delete folder 'A'"_s);
}

void tst_folder_ops::deleteDeclinedOrFailedKeepsAll()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    AddFolderRow(*db, 1, -1, u"A"_s);
    AddFolderRow(*db, 2, 1, u"B"_s);
    AddDocumentRows(*db, 11, 2, u"doc"_s);

    QVERIFY(!DeleteFolderTree(*db, 1, false, [](const QString &, int) { return false; }));
    QCOMPARE(CountRowsWhere(*db, u"folders"_s), 2);

    // A failure in the middle (the doc table is gone) undoes the folder rows already deleted.
    db->Link()->Exec(u"drop table doc"_s);
    QVERIFY_THROWS_EXCEPTION(xError, DeleteFolderTree(*db, 1, true, {}));
    QCOMPARE(CountRowsWhere(*db, u"folders"_s), 2);
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s), 1);
    QCOMPARE(CountRowsWhere(*db, u"doc_refs"_s), 1);
}

void tst_folder_ops::deleteFolderOfManyDocuments()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    AddFolderRow(*db, 1, -1, u"Full"_s);
    // More documents than one statement's conditions can take on SQLite.
    const int count = 1100;
    {
        xDbTransaction txn(*db->Link());
        for (int i = 1; i <= count; ++i) {
            ExecBound(*db, u"insert into doc_refs (doc_id, doc_name) values (%1, 'd')"_s.arg(i));
            ExecBound(*db, u"insert into referenc (folder_id, doc_id) values (1, %1)"_s.arg(i));
        }
        txn.Commit();
    }
    QVERIFY(DeleteFolderTree(*db, 1, true, {}));
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s), 0);
    QCOMPARE(CountRowsWhere(*db, u"doc_refs"_s), 0);
}

// Cyrillic, CJK and emoji names survive every engine, also a MariaDB database whose default character
// set is latin1.
void tst_folder_ops::unicodeNames()
{
    FQ_FETCH_SOURCE(source);
    if (source.name == u"mariadb"_s) {
        auto admin = PrivateLink(source);
        const QString name = QueryValue(*admin, u"select database()"_s).toString();
        admin->Exec(u"ALTER DATABASE `"_s + name + u"` CHARACTER SET latin1 COLLATE latin1_swedish_ci"_s);
    }
    auto db = OpenNewDatabase(source);
    int doc = 0;
    for (const QString &name : {u"Документы €"_s, u"文件夹 書類"_s, u"Photos 📁😀"_s}) {
        const int id = CreateFolderRecord(*db, -1, name);
        QCOMPARE(FolderName(*db, id), name);
        AddDocumentRows(*db, ++doc, id, name);
        QCOMPARE(
            QueryValue(*db->Link(), u"select doc_name from doc_refs where doc_id="_s + QString::number(doc))
                .toString(),
            name);
    }
}

// A name longer than the column is refused with the widths, before an identifier is taken.
void tst_folder_ops::nameWidthCheckedFirst()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    const int width = source.db_type == DataSourceType::Local ? 50 : 30;
    auto counter = [&] {
        return QueryValue(*db->Link(), u"select cntr_value from counters where cntr_name='folders_counter'"_s)
            .toInt();
    };
    const int before = counter();
    try {
        CreateFolderRecord(*db, -1, QString(width + 1, u'x'));
        QFAIL("a name longer than the column was stored");
    } catch (const xError &e) {
        QVERIFY2(e.message().contains(u"too long"_s) && e.message().contains(QString::number(width)),
                 qPrintable(e.message()));
    }
    QCOMPARE(counter(), before);
    // Exactly the width fits, counted in characters (an emoji is one).
    const QString full = QString(width - 1, u'y') + u"😀"_s;
    const int id = CreateFolderRecord(*db, -1, full);
    QCOMPARE(FolderName(*db, id), full);
    QVERIFY_THROWS_EXCEPTION(xError, RenameFolder(*db, id, QString(width + 1, u'z')));
    QCOMPARE(FolderName(*db, id), full);
}

// A disk that is full when a folder is made: the message names the disk, not only the counter.
void tst_folder_ops::fullDiskNamesTheCause()
{
    const TestSource local = AllTestSources(scratch_.path()).first();
    auto db = OpenNewDatabase(local);
    CreateFolderRecord(*db, -1, u"first"_s);
    {
        FileSizeLimit full(1024);
        try {
            CreateFolderRecord(*db, -1, u"second"_s);
            QFAIL("a folder was made on a full disk");
        } catch (const xError &e) {
            QVERIFY2(e.message().contains(u"disk"_s), qPrintable(e.message()));
        }
    }
    const int id = CreateFolderRecord(*db, -1, u"third"_s);
    QCOMPARE(FolderName(*db, id), u"third"_s);
}

QTEST_GUILESS_MAIN(tst_folder_ops)
#include "tst_folder_ops.moc"
