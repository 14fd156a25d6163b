// Tests of the quick documents on every engine: rows in table order with their icons, a name that exists
// refused ("already exist" is the dialog's), rename and delete by caption, and captions bound as values.
// needs: servers
#include "core/db/quick_docs.h"
#include "core/store/doc_classes.h"
#include "core/store/doc_create.h"
#include "support/folder_fixture.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_quick_docs : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

    static xQuickDoc RowOf(const char *progid)
    {
        const xDocClass *cls = DocClassByProgId(QString::fromLatin1(progid));
        return {cls->userTypeName, cls->progId, BuiltInClassIcons(cls).small};
    }
    static QStringList Names(xDocDatabase &db)
    {
        QStringList names;
        for (const xQuickDoc &d : LoadQuickDocumentRows(db))
            names.append(d.name);
        return names;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void addListAndIcons_data() { AddTestSourceRows(scratch_.path()); }
    void addListAndIcons();
    void sameNameRefused_data() { AddTestSourceRows(scratch_.path()); }
    void sameNameRefused();
    void renameAndDelete_data() { AddTestSourceRows(scratch_.path()); }
    void renameAndDelete();
};

void tst_quick_docs::addListAndIcons()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    QVERIFY(LoadQuickDocumentRows(*db).isEmpty()); // a new database has none

    const QList<xQuickDoc> added = {RowOf("Excel.Sheet.12"), RowOf("LibreOffice.WriterDocument.1"),
                                    RowOf("PowerPoint.Show.12")};
    for (const xQuickDoc &d : added)
        QVERIFY(AddQuickDocument(*db, d));

    const QList<xQuickDoc> rows = LoadQuickDocumentRows(*db);
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i].name, added[i].name);
        QCOMPARE(rows[i].progid, added[i].progid);
        // The icon is stored as a Windows icon file and reads back as the same picture.
        QCOMPARE(rows[i].icon, added[i].icon);
        QCOMPARE(DecodeIco(rows[i].icon).size(), QSize(kSmallIconSide, kSmallIconSide));
    }
    QCOMPARE(QuickDocumentClass(*db, u"Excel Worksheet"_s), u"Excel.Sheet.12"_s);
    QCOMPARE(QuickDocumentClass(*db, u"Excel"_s), QString()); // exact captions only
}

void tst_quick_docs::sameNameRefused()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    QVERIFY(AddQuickDocument(*db, RowOf("Excel.Sheet.12")));
    QVERIFY(!AddQuickDocument(*db, RowOf("Excel.Sheet.12")));
    QCOMPARE(Names(*db), QStringList{u"Excel Worksheet"_s});

    // Captions are values, never SQL: quotes and a long caption (cut to the column's 40 characters).
    const QString odd = u"Tom's \"Sheet\"; drop table fastdocs --"_s;
    QVERIFY(AddQuickDocument(*db, {odd, u"Excel.Sheet.12"_s, {}}));
    QVERIFY(!AddQuickDocument(*db, {odd, u"Excel.Sheet.12"_s, {}}));
    const QString long_name = QString(50, u'x');
    QVERIFY(AddQuickDocument(*db, {long_name, u"Word.Document.12"_s, {}}));
    QCOMPARE(Names(*db), (QStringList{u"Excel Worksheet"_s, odd, long_name.left(kQuickDocNameWidth)}));
    QCOMPARE(QuickDocumentClass(*db, odd), u"Excel.Sheet.12"_s);
    QCOMPARE(LoadQuickDocumentRows(*db).at(1).icon, QByteArray()); // no icon given, none stored
}

void tst_quick_docs::renameAndDelete()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    QVERIFY(AddQuickDocument(*db, RowOf("Excel.Sheet.12")));
    QVERIFY(AddQuickDocument(*db, RowOf("Word.Document.12")));

    QVERIFY(RenameQuickDocument(*db, u"Excel Worksheet"_s, u"Budget"_s));
    QCOMPARE(QuickDocumentClass(*db, u"Budget"_s), u"Excel.Sheet.12"_s);
    QCOMPARE(QuickDocumentClass(*db, u"Excel Worksheet"_s), QString());
    // The menus find a row by its caption, so a caption another row has is refused.
    QVERIFY(!RenameQuickDocument(*db, u"Budget"_s, u"Word Document"_s));
    QVERIFY(!RenameQuickDocument(*db, u"No such"_s, u"Other"_s));
    QCOMPARE(QuickDocumentClass(*db, u"Budget"_s), u"Excel.Sheet.12"_s);
    QVERIFY(RenameQuickDocument(*db, u"Budget"_s, u"Budget"_s)); // unchanged is fine

    DeleteQuickDocument(*db, u"Budget"_s);
    DeleteQuickDocument(*db, u"No such"_s);
    QCOMPARE(Names(*db), QStringList{u"Word Document"_s});
    DeleteQuickDocument(*db, u"Word Document"_s);
    QVERIFY(LoadQuickDocumentRows(*db).isEmpty());
}

QTEST_GUILESS_MAIN(tst_quick_docs)
#include "tst_quick_docs.moc"
