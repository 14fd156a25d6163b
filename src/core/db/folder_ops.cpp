// Folder operations: reading the folder tree's rows, creating, renaming and deleting folders.
// Deletion removes a whole sub-tree with its documents inside one transaction.
#include "core/db/folder_ops.h"

#include "core/db/counters.h"
#include "core/db/doc_database.h"
#include "core/db/pvx_dataset.h"
#include "core/shell/errors.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// How long a deletion waits for another connection's write lock before giving up.
constexpr int kDeleteLockWaitMs = 10000;
// Conditions per delete statement: engines limit the depth of an expression (SQLite: 1000 terms).
constexpr int kIdsPerStatement = 200;

xPVXDataSet &Folders(xDocDatabase &db)
{
    if (!db.IsOpen() || !db.ds_folders())
        throw xError(u"No document database is open"_s);
    return *db.ds_folders();
}

// Runs "head id in (...)" for the identifiers, a bounded number per statement.
void DeleteWhereIn(xDocDatabase &db, const QString &head, const QVector<int> &ids)
{
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
        QStringList chunk;
        for (qsizetype i = from; i < std::min(ids.size(), from + kIdsPerStatement); ++i)
            chunk.append(QString::number(ids[i]));
        db.ExecSQL(head + u" in ("_s + chunk.join(u',') + u')');
    }
}

// The folder and everything below it; `path` holds the folders being deleted above this one, so a
// folder table whose parents loop back cannot recurse for ever.
void DeleteSubTree(xDocDatabase &db, int id, QSet<int> &path)
{
    path.insert(id);
    auto children = db.NewDataSet(u"select * from folders where f_parent="_s + QString::number(id));
    for (;;) {
        children->Close();
        children->Open();
        int child = 0;
        bool found = false;
        for (children->First(); !children->Eof(); children->Next()) {
            const int f_id = children->FieldByName(u"f_id"_s).AsInteger();
            if (!path.contains(f_id)) {
                child = f_id;
                found = true;
                break;
            }
        }
        if (!found)
            break;
        DeleteSubTree(db, child, path);
    }
    children->Close();

    db.ExecSQL(u"delete from folders where f_id="_s + QString::number(id));

    // Every document placed here goes entirely, with its references in other folders.
    auto refs = db.NewDataSet(u"select * from referenc where folder_id="_s + QString::number(id));
    refs->Open();
    QVector<int> docs;
    for (refs->First(); !refs->Eof(); refs->Next())
        docs.append(refs->FieldByName(u"doc_id"_s).AsInteger());
    refs->Close();
    if (!docs.isEmpty()) {
        DeleteWhereIn(db, u"delete from doc where id"_s, docs);
        DeleteWhereIn(db, u"delete from doc_refs where doc_id"_s, docs);
        DeleteWhereIn(db, u"delete from referenc where doc_id"_s, docs);
    }
}

} // namespace

QVector<xFolderRow> LoadFolderRows(xDocDatabase &db)
{
    xPVXDataSet &ds = Folders(db);
    ds.Close();
    ds.SetSQL(u"select * from folders order by f_parent, f_id, f_name"_s);
    ds.Open();
    const int access_col = ds.FieldIndex(u"f_access"_s);

    QVector<xFolderRow> rows;
    QSet<int> shown;
    rows.reserve(ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next()) {
        xFolderRow r;
        r.id = ds.FieldByName(u"f_id"_s).AsInteger();
        const int parent = ds.FieldByName(u"f_parent"_s).AsInteger();
        r.name = ds.FieldByName(u"f_name"_s).AsString();
        if (access_col >= 0)
            r.access = ds.Fields(access_col).AsString();
        if (parent > 0) {
            // Parents come before their children; one whose parent was not shown is left out.
            if (!shown.contains(parent))
                continue;
            r.parent = parent;
        } else {
            r.parent = kRootFolderId;
        }
        if (shown.contains(r.id))
            continue; // a duplicated identifier would make two nodes answer for one folder
        shown.insert(r.id);
        rows.append(r);
    }
    ds.Close();
    ds.SetSQL(u"select * from folders"_s);
    ds.Open();
    return rows;
}

bool FolderSortsBefore(const QString &a_name, int a_id, const QString &b_name, int b_id, bool by_name)
{
    if (by_name) {
        const QByteArray a = a_name.toUpper().toLocal8Bit();
        const QByteArray b = b_name.toUpper().toLocal8Bit();
        return !(a > b);
    }
    return !(b_id < a_id);
}

int NewFolderId(xDocDatabase &db)
{
    if (!db.IsOpen() || !db.ds_cntrs())
        throw xError(u"No document database is open"_s);
    const int id = NextFolderId(*db.ds_cntrs());
    // -1 is the root node's identifier: a folder stored under it would be lost in the tree.
    if (id <= 0)
        throw xError(u"The folder counter could not issue a new identifier"_s);
    return id;
}

void InsertFolderRow(xDocDatabase &db, int id, int parent, const QString &name)
{
    xPVXDataSet &ds = Folders(db);
    ds.Close();
    ds.SetSQL(u"insert into folders (f_name, f_id, f_parent) values (:name, :id, :parent)"_s);
    ds.SetParam(u"name"_s, name);
    ds.SetParam(u"id"_s, id);
    ds.SetParam(u"parent"_s, parent > 0 ? parent : kRootFolderId);
    ds.ExecSQL();
    ds.SetSQL(u"select * from folders"_s);
}

int CreateFolderRecord(xDocDatabase &db, int parent, const QString &name)
{
    const int id = NewFolderId(db);
    InsertFolderRow(db, id, parent, name);
    return id;
}

bool RenameFolder(xDocDatabase &db, int id, const QString &name)
{
    // A blank name would leave a folder nobody can find or tell apart.
    if (name.trimmed().isEmpty())
        throw xError(u"A folder needs a name; the old name is kept"_s);
    if (!FolderExists(db, id))
        return false;
    xPVXDataSet &ds = Folders(db);
    ds.Close();
    ds.SetSQL(u"update folders set f_name=:name where f_id=:id"_s);
    ds.SetParam(u"name"_s, name);
    ds.SetParam(u"id"_s, id);
    ds.ExecSQL();
    ds.SetSQL(u"select * from folders"_s);
    return true;
}

QString FolderName(xDocDatabase &db, int id, bool *found)
{
    auto ds = db.NewDataSet(u"select * from folders where f_id="_s + QString::number(id));
    ds->Open();
    const bool have = !ds->Eof();
    if (found)
        *found = have;
    return have ? ds->FieldByName(u"f_name"_s).AsString() : QString();
}

bool FolderExists(xDocDatabase &db, int id)
{
    bool found = false;
    FolderName(db, id, &found);
    return found;
}

bool DeleteFolderTree(xDocDatabase &db, int id, bool silent_mode, const xConfirmFolderDeletion &confirm)
{
    if (!db.IsOpen())
        throw xError(u"No document database is open"_s);
    if (!silent_mode && confirm && !confirm(FolderName(db, id)))
        return false;
    // The nested deletions ask nothing (they run silently), and all of it stands or falls together.
    xDbTransaction txn(*db.Link(), kDeleteLockWaitMs);
    QSet<int> path;
    DeleteSubTree(db, id, path);
    txn.Commit();
    return true;
}
