// Tests of the document entry operations on every engine: the folder listing with its icons, names and
// notes, copying references, and deleting a document or one reference in one transaction.
// needs: servers
#include "core/db/doc_refs_ops.h"
#include "core/store/entry_icons.h"
#include "core/store/ico_format.h"
#include "support/folder_fixture.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Needed so that xDocDeletion can be a QTest data column in deleteSeveralReferences_data.
Q_DECLARE_METATYPE(xDocDeletion)

class tst_doc_refs_ops : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    // A document (id 7) placed in the folders 1, 2 and 3.
    std::unique_ptr<xDocDatabase> ThreeFolderDatabase(const TestSource &source)
    {
        // All three folders get parent -1. The document is added with its reference in folder 1,
        // then two more references place it in folders 2 and 3.
        auto db = OpenNewDatabase(source);
        for (int f = 1; f <= 3; ++f)
            AddFolderRow(*db, f, -1, u"F%1"_s.arg(f));
        AddDocumentRows(*db, 7, 1, u"Shared"_s);
        AddReferenceRow(*db, 7, 2);
        AddReferenceRow(*db, 7, 3);
        return db;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void listing_data() { AddTestSourceRows(scratch_.path()); }
    void listing();
    void namesAndNotes_data() { AddTestSourceRows(scratch_.path()); }
    void namesAndNotes();
    void copyReference_data() { AddTestSourceRows(scratch_.path()); }
    void copyReference();
    void moveReference_data() { AddTestSourceRows(scratch_.path()); }
    void moveReference();
    void deleteSeveralReferences_data();
    void deleteSeveralReferences();
    void deleteSingleReferenceAsksNothing_data() { AddTestSourceRows(scratch_.path()); }
    void deleteSingleReferenceAsksNothing();
    void failedDeletionKeepsAll_data() { AddTestSourceRows(scratch_.path()); }
    void failedDeletionKeepsAll();
    void builtinIcons();
};

// Folder 2 and folder -1 must list nothing. Document 5 has size 0 and an icon blob that is not an
// icon.
void tst_doc_refs_ops::listing()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    AddFolderRow(*db, 1, -1, u"F"_s);
    AddFolderRow(*db, 2, -1, u"Empty"_s);
    const IconPair icons = BuiltinDocumentIcons(DocumentKind::Image);
    const QDateTime when(QDate(2023, 12, 31), QTime(23, 59, 58));
    AddDocumentRows(*db, 4, 1, u"With icons"_s, 1234, icons.large, icons.small, when);
    AddDocumentRows(*db, 5, 1, u"Unknown size"_s, 0, QByteArray("not an icon"));

    QVERIFY(ListFolderDocuments(*db, 2).isEmpty());
    QVERIFY(ListFolderDocuments(*db, -1).isEmpty());
    QVector<xDocListRow> rows = ListFolderDocuments(*db, 1);
    QCOMPARE(rows.size(), 2);
    // Rows are sorted by id so the test does not depend on the order the listing returns them in.
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.doc_id < b.doc_id; });
    QCOMPARE(rows[0].name, u"With icons"_s);
    QCOMPARE(rows[0].type, u"Image"_s);
    QCOMPARE(rows[0].size, 1234);
    QCOMPARE(rows[0].created, when);
    // 23:59:58 plus 60 seconds crosses midnight, so the listing must carry the date rollover too.
    QCOMPARE(rows[0].modified, when.addSecs(60));
    QCOMPARE(rows[1].size, 0);
    // The listing reads no icons; they are read for the rows a list shows.
    QVERIFY(rows[0].l_icon.isEmpty() && rows[0].s_icon.isEmpty());
    // Id 99 does not exist, so only 4 and 5 come back. The order of the requested ids does not
    // matter.
    const QHash<int, IconPair> read = ReadDocumentIcons(*db, {5, 4, 99});
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.value(4).large, icons.large);
    QCOMPARE(read.value(4).small, icons.small);
    QCOMPARE(DecodeIco(read.value(4).large).size(), QSize(32, 32));
    QCOMPARE(DecodeIco(read.value(4).small).size(), QSize(16, 16));
    QVERIFY(DecodeIco(read.value(5).large).isNull()); // the list shows the default icons for it
}

// The name mixes quotes, a semicolon and a comment dash, and must come back unchanged. One rename
// of the shared document must show in the listings of all three folders.
void tst_doc_refs_ops::namesAndNotes()
{
    FQ_FETCH_SOURCE(source);
    auto db = ThreeFolderDatabase(source);
    const QString name = u"O'Brien's \"report\"; --"_s;
    RenameDocument(*db, 7, name);
    QCOMPARE(DocumentName(*db, 7), name);
    for (int f = 1; f <= 3; ++f)
        QCOMPARE(ListFolderDocuments(*db, f).value(0).name, name);

    const QString notes = u"Erste Zeile: Grüße\n'quoted' line"_s;
    // Saving notes for a document that does not exist returns false instead of throwing.
    // StoredDocumentKind gives a false value for that document.
    QVERIFY(SaveDocumentNotes(*db, 7, notes));
    QCOMPARE(ReadDocumentNotes(*db, 7), notes);
    QVERIFY(!SaveDocumentNotes(*db, 99, notes));
    QCOMPARE(StoredDocumentKind(*db, 7), DocumentKind::Image);
    QVERIFY(!StoredDocumentKind(*db, 99));
}

// A second copy into folder 2 and a copy into the document's own folder 1 are both refused, so
// referenc ends with exactly two rows.
void tst_doc_refs_ops::copyReference()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    AddFolderRow(*db, 1, -1, u"A"_s);
    AddFolderRow(*db, 2, -1, u"B"_s);
    AddDocumentRows(*db, 7, 1, u"Doc"_s);
    QVERIFY(CopyReference(*db, 7, 2));
    QVERIFY(!CopyReference(*db, 7, 2));
    QVERIFY(!CopyReference(*db, 7, 1));
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s), 2);
    QCOMPARE(CountReferences(*db, 7), 2);
    QCOMPARE(ListFolderDocuments(*db, 2).size(), 1);
}

// Moving a document between folders, and what placing a document that has gone meanwhile does.
void tst_doc_refs_ops::moveReference()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    for (int f = 1; f <= 3; ++f)
        AddFolderRow(*db, f, -1, u"F%1"_s.arg(f));
    AddDocumentRows(*db, 7, 1, u"Moved"_s);
    AddDocumentRows(*db, 8, 1, u"Already there"_s);
    AddReferenceRow(*db, 8, 2);
    // Returns the folders that hold one document, read from the link directly.
    const auto places = [&db](int doc) { return FoldersOfDocuments(*db->Link(), {doc}).value(doc); };

    QVERIFY(MoveReference(*db, 7, 1, 2));
    QCOMPARE(places(7), (QList<int>{2}));
    // Document 8 is already in folder 2. The move only drops its folder 1 reference and adds no
    // duplicate.
    QVERIFY(MoveReference(*db, 8, 1, 2)); // only the place it is taken from goes
    QCOMPARE(places(8), (QList<int>{2}));
    QVERIFY(!MoveReference(*db, 7, 1, 3)); // not in folder 1 any more: nothing happens
    QVERIFY(!MoveReference(*db, 7, 2, 2));
    QCOMPARE(places(7), (QList<int>{2}));
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s), 2);
    // Only a document placed in more than one folder is reported: after the copy, 7 is in folders
    // 2 and 3.
    QCOMPARE(DocumentsInSeveralFolders(*db, {7, 8}), QList<int>{});
    QVERIFY(CopyReference(*db, 7, 3));
    QCOMPARE(DocumentsInSeveralFolders(*db, {8, 7}), QList<int>{7});

    // A document another user deleted meanwhile is placed nowhere: an error, and no row.
    ExecBound(*db, u"delete from doc_refs where doc_id=8"_s);
    // Only the doc_refs row of 8 was deleted. Its folder 2 reference remains, and the failed calls
    // must add or move nothing.
    QVERIFY_THROWS_EXCEPTION(xError, CopyReference(*db, 8, 3));
    QVERIFY_THROWS_EXCEPTION(xError, MoveReference(*db, 8, 2, 3));
    QCOMPARE(places(8), (QList<int>{2}));
}

// Each source gets three rows, one per answer: ReferenceOnly leaves folders 2 and 3, Everything
// removes the document, and Nothing keeps all three.
void tst_doc_refs_ops::deleteSeveralReferences_data()
{
    QTest::addColumn<TestSource>("source");
    QTest::addColumn<xDocDeletion>("answer");
    QTest::addColumn<QList<int>>("still_listed_in");
    QTest::addColumn<bool>("rows_remain");
    for (const TestSource &s : AllTestSources(scratch_.path())) {
        QTest::addRow("%s only this folder", qPrintable(s.name))
            << s << xDocDeletion::ReferenceOnly << QList<int>{2, 3} << true;
        QTest::addRow("%s everywhere", qPrintable(s.name))
            << s << xDocDeletion::Everything << QList<int>{} << false;
        QTest::addRow("%s cancel", qPrintable(s.name))
            << s << xDocDeletion::Nothing << QList<int>{1, 2, 3} << true;
    }
}

void tst_doc_refs_ops::deleteSeveralReferences()
{
    FQ_FETCH_SOURCE(source);
    QFETCH(xDocDeletion, answer);
    QFETCH(QList<int>, still_listed_in);
    QFETCH(bool, rows_remain);
    auto db = ThreeFolderDatabase(source);
    QString asked_about;
    // The callback receives the document's name, and its answer decides what DeleteDocument does;
    // the returned value must equal that answer.
    const xDocDeletion done = DeleteDocument(*db, 7, 1, [&](const QString &name) {
        asked_about = name;
        return answer;
    });
    QCOMPARE(done, answer);
    QCOMPARE(asked_about, u"Shared"_s);
    QList<int> listed;
    for (int f = 1; f <= 3; ++f)
        if (!ListFolderDocuments(*db, f).isEmpty())
            listed.append(f);
    QCOMPARE(listed, still_listed_in);
    // When the document is kept, doc and doc_refs each still hold its single row.
    QCOMPARE(CountRowsWhere(*db, u"doc"_s) == 1, rows_remain);
    QCOMPARE(CountRowsWhere(*db, u"doc_refs"_s) == 1, rows_remain);
}

// A document in one folder only is deleted completely without the question. A document with no
// reference at all is left alone, so doc_refs keeps 8's row.
void tst_doc_refs_ops::deleteSingleReferenceAsksNothing()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    AddFolderRow(*db, 1, -1, u"A"_s);
    AddDocumentRows(*db, 7, 1, u"Alone"_s);
    AddDocumentRows(*db, 8, 1, u"Stays"_s);
    bool asked = false;
    const auto ask = [&asked](const QString &) {
        asked = true;
        return xDocDeletion::Nothing;
    };
    QCOMPARE(DeleteDocument(*db, 7, 1, ask), xDocDeletion::Everything);
    QVERIFY(!asked);
    QCOMPARE(QueryColumn(*db->Link(), u"select id from doc"_s), QStringList{u"8"_s});
    // A document without any reference is left alone.
    ExecBound(*db, u"delete from referenc where doc_id=8"_s);
    QCOMPARE(DeleteDocument(*db, 8, 1, ask), xDocDeletion::Nothing);
    QCOMPARE(CountRowsWhere(*db, u"doc_refs"_s), 1);
}

// After the failure, three references and one content row prove that the whole transaction was
// rolled back.
void tst_doc_refs_ops::failedDeletionKeepsAll()
{
    FQ_FETCH_SOURCE(source);
    auto db = ThreeFolderDatabase(source);
    // The last of the three statements fails: the references and the content must come back.
    db->Link()->Exec(u"drop table doc_refs"_s);
    QVERIFY_THROWS_EXCEPTION(xError, DeleteDocumentRows(*db, 7, 1, xDocDeletion::Everything));
    QCOMPARE(CountRowsWhere(*db, u"referenc"_s), 3);
    QCOMPARE(CountRowsWhere(*db, u"doc"_s), 1);
}

// Each kind must have a 32-pixel and a 16-pixel icon.
void tst_doc_refs_ops::builtinIcons()
{
    for (DocumentKind kind : {DocumentKind::Ole, DocumentKind::Image, DocumentKind::Pdf}) {
        const IconPair &p = BuiltinDocumentIcons(kind);
        QCOMPARE(DecodeIco(p.large).size(), QSize(32, 32));
        QCOMPARE(DecodeIco(p.small).size(), QSize(16, 16));
    }
    // Only the large images are compared: Image and PDF must not share one.
    QVERIFY(BuiltinDocumentIcons(DocumentKind::Image).large != BuiltinDocumentIcons(DocumentKind::Pdf).large);
}

QTEST_GUILESS_MAIN(tst_doc_refs_ops)
#include "tst_doc_refs_ops.moc"
