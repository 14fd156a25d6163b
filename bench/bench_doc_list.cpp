// Benchmark of the document list: listing a folder of 1,000 and of 10,000 documents with their icons
// on a local database - the listing statement, decoding the icons, filling and sorting the model, and
// the first layout of the icon and details views. Prints figures; asserts nothing about speed.
#include "core/db/doc_database.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/schema.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A distinct icon pair per document: the worst case for decoding (no two alike).
IconPair UniqueIcons(int n)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(QColor::fromHsv(n % 360, 200, 100 + n % 150));
    IconPair p;
    p.large = EncodeIco(img);
    p.small = EncodeIco(img.scaled(16, 16));
    return p;
}

void Fill(xDocDatabase &db, int folder, int first_id, int count, bool unique_icons)
{
    xDbTransaction txn(*db.Link());
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const int id = first_id + i;
        const IconPair icons = unique_icons ? UniqueIcons(id) : BuiltinDocumentIcons(1 + id % 3);
        db.Link()->Exec(
            u"insert into doc_refs (folder_id, doc_id, doc_name, doc_type, d_created, d_modified, "
            "l_icon, s_icon, compressed, doc_size, printable) values (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0)"_s,
            {folder, id, u"Document %1"_s.arg(count - i), u"Image"_s, now.addSecs(-i), now, icons.large,
             icons.small, 1000 + i});
        db.Link()->Exec(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {folder, id});
    }
    txn.Commit();
}

void Measure(xDocDatabase &db, int folder, const char *label)
{
    DocListView view;
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    const QVector<xDocListRow> rows = ListFolderDocuments(db, folder);
    const qint64 read_ms = t.restart();
    QVector<DocListEntry> entries = DocListModel::EntriesFromRows(rows);
    const qint64 icons_ms = t.restart();
    view.model()->SetEntries(std::move(entries));
    view.model()->Sort(DocListModel::ColName);
    const qint64 model_ms = t.restart();
    view.SetViewStyle(DocListView::LargeIcons);
    view.icons()->doItemsLayout();
    QApplication::processEvents();
    const qint64 icon_view_ms = t.restart();
    view.SetViewStyle(DocListView::Details);
    view.details()->doItemsLayout();
    QApplication::processEvents();
    const qint64 details_ms = t.restart();
    std::printf(
        "%-26s %6d documents: read %4lld ms, icons %4lld ms, model+sort %4lld ms, large icons view %4lld "
        "ms, details view %4lld ms, total %5lld ms\n",
        label, int(rows.size()), static_cast<long long>(read_ms), static_cast<long long>(icons_ms),
        static_cast<long long>(model_ms), static_cast<long long>(icon_view_ms),
        static_cast<long long>(details_ms),
        static_cast<long long>(read_ms + icons_ms + model_ms + icon_view_ms + details_ms));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    CreateDatabase(dir.path(), 1);
    xDocDatabase db;
    xDbSettings s;
    s.db_path = dir.path();
    db.OpenDatabase(s);

    Fill(db, 1, 1, 1000, false);
    Fill(db, 2, 100001, 10000, false);
    Fill(db, 3, 200001, 1000, true);
    Fill(db, 4, 300001, 10000, true);
    Measure(db, 1, "class icons");
    Measure(db, 2, "class icons");
    Measure(db, 2, "class icons (again)");
    Measure(db, 3, "a distinct icon each");
    Measure(db, 4, "a distinct icon each");
    return 0;
}
