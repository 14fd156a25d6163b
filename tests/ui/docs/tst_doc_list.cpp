// Tests of the document list on every engine: what the list shows of a folder (rows, order by each
// column, size and date texts, icons) is what the full listing statement with its icons gives, while the
// icons are read only for the rows around the ones a view asks for.
// needs: servers
#include "core/db/doc_refs_ops.h"
#include "core/store/entry_icons.h"
#include "support/folder_fixture.h"
#include "ui/docs/doc_list_model.h"

#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The folders of the fixture: none, one and many documents, documents in several folders.
enum Folder
{
    kEmpty = 1,
    kOne = 2,
    kMany = 3,
    kShared = 4
};
constexpr int kManyCount = 600; // more than the rows read around the one a view asks for

// What the list shows of one row: its document, the five texts and the two icons as pictures.
struct Shown
{
    int doc_id = 0;
    QStringList texts;
    QImage large, small;
};

QImage Picture(const QIcon &icon, int side)
{
    return icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

IconPair DistinctIcons(int n)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(QColor::fromHsv(n * 7 % 360, 200, 120 + n % 100));
    return {EncodeIco(img), EncodeIco(img.scaled(16, 16))};
}

// Icons of document n: class icons shared by many, icons of its own, and the ways icons are unreadable.
IconPair IconsOf(int n)
{
    switch (n % 6) {
    case 0:
        return BuiltinDocumentIcons(DocumentKind::Image);
    case 1:
        return BuiltinDocumentIcons(DocumentKind::Pdf);
    case 2:
        return DistinctIcons(n);
    case 3:
        return {QByteArray("not an icon"), BuiltinDocumentIcons(DocumentKind::Ole).small};
    case 4:
        return {BuiltinDocumentIcons(DocumentKind::Ole).large, QByteArray()};
    default:
        return {};
    }
}

// A document entry whose every column differs from the others' (names, types, sizes and dates), so each
// sort order is complete whatever order the engine returns the rows in.
void AddEntry(xDocDatabase &db, int id, int folder)
{
    const int key = (id * 7919) % 1000; // the columns' orders differ from the identifiers'
    const IconPair icons = IconsOf(id);
    const QDateTime created = QDateTime(QDate(2020, 1, 1), QTime(8, 0)).addSecs(qint64(key) * 3601);
    ExecBound(
        db,
        u"insert into doc_refs (folder_id, doc_id, doc_name, doc_type, d_created, d_modified, l_icon, "
        u"s_icon, compressed, doc_size, printable) values (:f, :i, :n, :t, :c, :m, :l, :s, 0, :z, 0)"_s,
        {{u"f"_s, folder},
         {u"i"_s, id},
         {u"n"_s, u"%1 document %2"_s.arg(key % 2 ? u"a"_s : u"B"_s).arg(key, 4, 10, QLatin1Char('0'))},
         {u"t"_s, u"Type %1"_s.arg((key * 37) % 1000, 4, 10, QLatin1Char('0'))},
         {u"c"_s, created},
         {u"m"_s, created.addDays(1000 - key)},
         {u"l"_s, icons.large.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(icons.large)},
         {u"s"_s, icons.small.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(icons.small)},
         {u"z"_s, key == 5 ? 0 : (key * 13) % 1000 + 1}});
    ExecBound(db, u"insert into doc (name, id, document, compressed) values ('PVX.Image.1', :i, :d, 0)"_s,
              {{u"i"_s, id}, {u"d"_s, QByteArray("content")}});
    AddReferenceRow(db, id, folder);
}

void FillDatabase(xDocDatabase &db)
{
    xDbTransaction txn(*db.Link());
    AddFolderRow(db, kEmpty, -1, u"Empty"_s);
    AddFolderRow(db, kOne, -1, u"One"_s);
    AddFolderRow(db, kMany, -1, u"Many"_s);
    AddFolderRow(db, kShared, -1, u"Shared"_s);
    AddEntry(db, 1, kOne);
    for (int id = 100; id < 100 + kManyCount; ++id)
        AddEntry(db, id, kMany);
    for (int id = 2; id < 6; ++id)
        AddEntry(db, id, kShared);
    for (int id = 100; id < 100 + kManyCount; id += 50) // also placed in the shared folder
        AddReferenceRow(db, id, kShared);
    AddReferenceRow(db, 3, kOne + 10); // a placement in a folder that does not exist lists nowhere
    txn.Commit();
}

// The folder as the list showed it when it read every column of the full listing statement, the icons
// of every row included, decoded as they came (either unreadable: the default pair), sorted by column.
QVector<Shown> FullListing(xDocDatabase &db, int folder, int column)
{
    xPVXDataSet ds(db.db_type());
    ds.SetConnection(db.Link());
    ds.SetSQL(QString::fromLatin1(kDocListingStatement) + QString::number(folder));
    ds.Open();
    const IconPair &defaults = BuiltinDocumentIcons(DocumentKind::Ole);
    struct Row
    {
        DocListEntry entry;
        QImage large, small;
    };
    QVector<Row> rows;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        Row r;
        r.entry.doc_id = ds.FieldByName(u"doc_id"_s).AsInteger();
        r.entry.name = ds.FieldByName(u"doc_name"_s).AsString();
        r.entry.type = ds.FieldByName(u"doc_type"_s).AsString();
        r.entry.size = ds.FieldByName(u"doc_size"_s).AsLargeInt();
        r.entry.created = ds.FieldByName(u"d_created"_s).AsDateTime();
        r.entry.modified = ds.FieldByName(u"d_modified"_s).AsDateTime();
        r.large = DecodeIco(ds.FieldByName(u"l_icon"_s).AsBytes(), 32);
        r.small = DecodeIco(ds.FieldByName(u"s_icon"_s).AsBytes(), 16);
        if (r.large.isNull() || r.small.isNull()) {
            r.large = DecodeIco(defaults.large);
            r.small = DecodeIco(defaults.small);
        }
        rows.append(r);
    }
    std::stable_sort(rows.begin(), rows.end(), [column](const Row &a, const Row &b) {
        return DocListModel::Less(a.entry, b.entry, column);
    });
    QVector<Shown> out;
    for (const Row &r : rows) {
        const DocListEntry &e = r.entry;
        out.append({e.doc_id,
                    {e.name, e.type, DocListModel::SizeText(e.size), DocListModel::DateText(e.created),
                     DocListModel::DateText(e.modified)},
                    Picture(QIcon(QPixmap::fromImage(r.large)), 32),
                    Picture(QIcon(QPixmap::fromImage(r.small)), 16)});
    }
    return out;
}

QVector<Shown> ModelRows(DocListModel &model)
{
    QVector<Shown> out;
    model.SetUseLargeIcons(false);
    for (int r = 0; r < model.rowCount(); ++r) {
        Shown s;
        s.doc_id = model.index(r, 0).data(DocListModel::DocIdRole).toInt();
        for (int c = 0; c < DocListModel::ColumnCount; ++c)
            s.texts.append(model.index(r, c).data().toString());
        s.large = Picture(model.index(r, 0).data(DocListModel::LargeIconRole).value<QIcon>(), 32);
        s.small = Picture(model.index(r, 0).data(Qt::DecorationRole).value<QIcon>(), 16);
        out.append(s);
    }
    return out;
}

} // namespace

class tst_doc_list : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void sameAsFullListing_data() { AddTestSourceRows(scratch_.path()); }
    void sameAsFullListing();
};

void tst_doc_list::sameAsFullListing()
{
    FQ_FETCH_SOURCE(source);
    auto db = OpenNewDatabase(source);
    FillDatabase(*db);

    for (const int folder : {int(kEmpty), int(kOne), int(kMany), int(kShared)}) {
        for (int column = 0; column < DocListModel::ColumnCount; ++column) {
            const QByteArray where =
                "folder " + QByteArray::number(folder) + ", sorted by column " + QByteArray::number(column);
            DocListModel model;
            QList<int> asked;
            int reads = 0;
            model.SetIconReader([&](const QList<int> &ids) {
                ++reads;
                asked += ids;
                return ReadDocumentIcons(*db, ids);
            });
            model.SetEntries(DocListModel::EntriesFromRows(ListFolderDocuments(*db, folder)));
            model.Sort(column);
            QCOMPARE(reads, 0); // nothing is read before a view asks

            if (folder == kMany) {
                // The first screen's icons read a block around the row asked for, never the whole folder.
                model.index(0, 0).data(Qt::DecorationRole);
                QCOMPARE(reads, 1);
                QCOMPARE(asked.size(), DocListModel::kIconRowsAfter + 1);
            }

            const QVector<Shown> expected = FullListing(*db, folder, column);
            const QVector<Shown> shown = ModelRows(model);
            QVERIFY2(shown.size() == expected.size(), where.constData());
            for (int r = 0; r < shown.size(); ++r) {
                const QByteArray at = where + ", row " + QByteArray::number(r);
                QVERIFY2(shown[r].doc_id == expected[r].doc_id, at.constData());
                QVERIFY2(shown[r].texts == expected[r].texts, at.constData());
                QVERIFY2(shown[r].large == expected[r].large, at.constData());
                QVERIFY2(shown[r].small == expected[r].small, at.constData());
            }
            // Every icon was read once, however the views asked.
            std::sort(asked.begin(), asked.end());
            QVERIFY2(std::adjacent_find(asked.begin(), asked.end()) == asked.end(), where.constData());
            QVERIFY2(asked.size() == shown.size(), where.constData());
        }
    }
    QCOMPARE(ListFolderDocuments(*db, kEmpty).size(), 0);
    QCOMPARE(ListFolderDocuments(*db, kShared).size(), 4 + kManyCount / 50);
}

QTEST_MAIN(tst_doc_list)
#include "tst_doc_list.moc"
