// Benchmark of the document list: listing a folder of 1,000 and of 10,000 documents with their icons
// on a local database - the listing statement, filling and sorting the model, and the icon and details
// views laid out and painted (which reads and decodes the icons of the rows they show), beside SQLite's
// own time for the same rows. Prints figures; asserts nothing about speed.
#include "bench_util.h"
#include "core/db/doc_database.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/schema.h"
#include "core/store/entry_icons.h"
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
        const IconPair icons =
            unique_icons ? UniqueIcons(id) : BuiltinDocumentIcons(*DocumentKindFromCode(1 + id % 3));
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
    const qint64 read_us = t.nsecsElapsed() / 1000;
    t.restart();
    view.model()->SetIconReader([&db](const QList<int> &ids) { return ReadDocumentIcons(db, ids); });
    view.model()->SetEntries(DocListModel::EntriesFromRows(rows));
    view.model()->Sort(DocListModel::ColName);
    const qint64 model_us = t.nsecsElapsed() / 1000;
    t.restart();
    view.SetViewStyle(DocListView::LargeIcons);
    view.icons()->doItemsLayout();
    view.icons()->viewport()->repaint();
    QApplication::processEvents();
    const qint64 icon_view_us = t.nsecsElapsed() / 1000;
    t.restart();
    view.SetViewStyle(DocListView::Details);
    view.details()->doItemsLayout();
    view.details()->viewport()->repaint();
    QApplication::processEvents();
    const qint64 details_us = t.nsecsElapsed() / 1000;
    const double total_ms = (read_us + model_us + icon_view_us + details_us) / 1000.0;
    const double sqlite_ms = bench::SqliteListingMs(db.Location(), folder);
    std::printf("%-26s %6d documents: read %6.1f ms, model+sort %5.1f ms, large icons view painted %5.1f ms, "
                "details view painted %5.1f ms, total %6.1f ms; SQLite's own time for the rows %5.1f ms "
                "(read %.1fx, total %.1fx)\n",
                label, int(rows.size()), read_us / 1000.0, model_us / 1000.0, icon_view_us / 1000.0,
                details_us / 1000.0, total_ms, sqlite_ms, read_us / 1000.0 / sqlite_ms, total_ms / sqlite_ms);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    CreateDatabase(dir.path(), DataSourceType::Local);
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
