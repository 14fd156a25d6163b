// Quick documents: reading and changing the fastdocs rows through the record-set facade, with every
// caption bound as a parameter.
#include "core/db/quick_docs.h"

#include "core/db/doc_database.h"
#include "core/db/pvx_dataset.h"

using namespace Qt::StringLiterals;

namespace {

// The rows named name (exact match, bound), opened.
std::unique_ptr<xPVXDataSet> RowsNamed(xDocDatabase &db, const QString &name)
{
    auto ds = db.NewDataSet(u"select * from fastdocs where name=:name"_s);
    ds->SetParam(u"name"_s, name);
    ds->Open();
    return ds;
}

} // namespace

QList<xQuickDoc> LoadQuickDocumentRows(xDocDatabase &db)
{
    QList<xQuickDoc> rows;
    auto ds = db.NewDataSet(u"select * from fastdocs"_s);
    // The icons come with the rows: read one by one, a row would be found again by its ProgID, which two
    // quick documents may share (one renamed, the class added again).
    ds->SetPrefetchBlobs(true);
    ds->Open();
    for (ds->First(); !ds->Eof(); ds->Next())
        rows.append({ds->FieldByName(u"name"_s).AsString(), ds->FieldByName(u"progid"_s).AsString(),
                     ds->FieldByName(u"icon"_s).AsBytes()});
    return rows;
}

bool AddQuickDocument(xDocDatabase &db, const xQuickDoc &doc)
{
    const QString name = doc.name.left(kQuickDocNameWidth);
    auto ds = RowsNamed(db, name);
    if (!ds->Eof())
        return false;
    ds->Append();
    ds->FieldByName(u"name"_s).SetValue(name);
    ds->FieldByName(u"progid"_s).SetValue(doc.progid);
    if (!doc.icon.isEmpty())
        ds->FieldByName(u"icon"_s).SetValue(doc.icon);
    ds->Post();
    return true;
}

bool RenameQuickDocument(xDocDatabase &db, const QString &old_name, const QString &new_name)
{
    const QString name = new_name.left(kQuickDocNameWidth);
    if (name == old_name)
        return true;
    // The menus find a quick document by its caption, so two rows may never share one.
    // (A server comparing without case finds the row being renamed itself, which is no clash.)
    for (auto clash = RowsNamed(db, name); !clash->Eof(); clash->Next()) {
        if (clash->FieldByName(u"name"_s).AsString() != old_name)
            return false;
    }
    auto ds = RowsNamed(db, old_name);
    if (ds->Eof())
        return false;
    db.ExecSQL(u"update fastdocs set name=:new_name where name=:old_name"_s,
               {{u"new_name"_s, name}, {u"old_name"_s, old_name}});
    return true;
}

void DeleteQuickDocument(xDocDatabase &db, const QString &name)
{
    db.ExecSQL(u"delete from fastdocs where name=:name"_s, {{u"name"_s, name}});
}

QString QuickDocumentClass(xDocDatabase &db, const QString &name)
{
    auto ds = RowsNamed(db, name);
    return ds->Eof() ? QString() : ds->FieldByName(u"progid"_s).AsString();
}
