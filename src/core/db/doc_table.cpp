// Statements on the doc table: reading a document's stored row, its class name, and removing rows.
#include "core/db/doc_table.h"

#include "core/db/doc_database.h"
#include "core/db/id_lists.h"
#include "core/db/pvx_dataset.h"

using namespace Qt::StringLiterals;

namespace {

// Identifiers per "in (...)" list.
constexpr qsizetype kIdsPerStatement = 200;

} // namespace

std::optional<xDocRow> ReadDocRow(xDbLink &link, int doc_id)
{
    QSqlQuery q = link.Exec(u"select name, document, compressed from doc where id = ?"_s, {doc_id});
    if (!q.next())
        return std::nullopt;
    return xDocRow{q.value(0).toString(), q.value(1).toByteArray(), q.value(2).toInt()};
}

std::optional<QString> DocClassName(xDocDatabase &db, int doc_id)
{
    auto ds = db.OpenDataSet(u"select name from doc where id=:id"_s, {{u"id"_s, doc_id}});
    if (ds->Eof())
        return std::nullopt;
    return ds->Fields(0).AsString();
}

void OpenDocRow(xPVXDataSet &ds, const QString &table, int doc_id)
{
    ds.Close();
    // The table is the store's own name for it ("doc"), never outside input.
    ds.SetSQL(u"select * from "_s + table + u" where id=:id"_s);
    ds.SetParam(u"id"_s, doc_id);
    ds.Open();
}

void DeleteDocRows(xDbLink &link, const QList<int> &doc_ids)
{
    ForEachIdChunk(doc_ids, kIdsPerStatement, [&](const QString &marks, const QVariantList &ids) {
        link.Exec(u"delete from doc where id in ("_s + marks + u')', ids);
    });
}
