// Folder operations: reading the folder tree's rows, creating, renaming and deleting folders.
// Deletion removes a whole sub-tree with its documents inside one transaction.
#include "core/db/folder_ops.h"

#include "core/db/counters.h"
#include "core/db/db_limits.h"
#include "core/db/doc_database.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/doc_table.h"
#include "core/db/id_lists.h"
#include "core/db/pvx_dataset.h"
#include "core/db/referenc_table.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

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

void DeleteFolderRows(xDbLink &link, const QList<int> &ids)
{
    ForEachIdChunk(ids, kIdsPerStatement, [&](const QString &marks, const QVariantList &values) {
        link.Exec(u"delete from folders where f_id in ("_s + marks + u')', values);
    });
}

// The folder and every folder below it, parents first; a folder table whose parents loop back cannot
// make this run for ever.
QVector<int> SubTreeFolders(xDocDatabase &db, int id)
{
    QVector<int> tree{id};
    QSet<int> seen{id};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (int f_id : ChildFolderIds(db, tree[i])) {
            if (!seen.contains(f_id)) {
                seen.insert(f_id);
                tree.append(f_id);
            }
        }
    }
    return tree;
}

// The documents placed in the folders, split into those placed only there and those also placed in
// a folder outside them.
struct TreeDocuments
{
    QVector<int> only_here;
    QVector<int> also_elsewhere;
};

TreeDocuments DocumentsOfFolders(xDocDatabase &db, const QVector<int> &folders)
{
    const QSet<int> in_tree(folders.begin(), folders.end());
    const QList<int> docs = DocumentsInFolders(*db.Link(), folders);
    QSet<int> elsewhere;
    for (const auto &[doc_id, folder_id] : PlacesOfDocuments(*db.Link(), docs))
        if (!in_tree.contains(folder_id))
            elsewhere.insert(doc_id);
    TreeDocuments result;
    for (int d : docs)
        (elsewhere.contains(d) ? result.also_elsewhere : result.only_here).append(d);
    return result;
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
    // A folder moved below one made after it comes before its new parent in this order: it waits until the
    // parent is in, and so do its own sub-folders.
    QVector<std::pair<xFolderRow, int>> waiting;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        xFolderRow r;
        r.id = ds.FieldByName(u"f_id"_s).AsInteger();
        const int parent = ds.FieldByName(u"f_parent"_s).AsInteger();
        r.name = ds.FieldByName(u"f_name"_s).AsString();
        if (access_col >= 0)
            r.access = ds.Fields(access_col).AsString();
        if (parent > 0) {
            if (!shown.contains(parent)) {
                waiting.append({r, parent});
                continue;
            }
            r.parent = parent;
        } else {
            r.parent = kRootFolderId;
        }
        if (shown.contains(r.id))
            continue; // a duplicated identifier would make two nodes answer for one folder
        shown.insert(r.id);
        rows.append(r);
    }
    // Parents come before their children; a folder whose parent never comes (missing, or a loop of
    // parents) is left out.
    for (bool progress = true; progress && !waiting.isEmpty();) {
        progress = false;
        QVector<std::pair<xFolderRow, int>> still;
        for (auto &[r, parent] : waiting) {
            if (!shown.contains(parent)) {
                still.append({r, parent});
                continue;
            }
            progress = true;
            if (shown.contains(r.id))
                continue;
            r.parent = parent;
            shown.insert(r.id);
            rows.append(r);
        }
        waiting = std::move(still);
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
        throw xError(u"The folder counter could not issue a new identifier: %1"_s.arg(LastCounterFailure()));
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
    if (!db.IsOpen())
        throw xError(u"No document database is open"_s);
    // Checked before an identifier is taken, so a refused name uses none up.
    CheckFolderName(*db.Link(), name);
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
    CheckFolderName(*db.Link(), name);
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
    auto ds = db.OpenDataSet(u"select * from folders where f_id=:id"_s, {{u"id"_s, id}});
    const bool have = !ds->Eof();
    if (found)
        *found = have;
    return have ? ds->FieldByName(u"f_name"_s).AsString() : QString();
}

std::optional<int> FolderParent(xDocDatabase &db, int id)
{
    QSqlQuery q = db.Link()->Exec(u"select f_parent from folders where f_id=?"_s, {id});
    if (!q.next())
        return std::nullopt;
    const int parent = q.value(0).toInt();
    return parent > 0 ? parent : kRootFolderId;
}

bool FolderExists(xDocDatabase &db, int id)
{
    bool found = false;
    FolderName(db, id, &found);
    return found;
}

QVector<int> ChildFolderIds(xDocDatabase &db, int id)
{
    auto ds = db.OpenDataSet(u"select * from folders where f_parent=:parent"_s, {{u"parent"_s, id}});
    QVector<int> children;
    for (ds->First(); !ds->Eof(); ds->Next())
        children.append(ds->FieldByName(u"f_id"_s).AsInteger());
    return children;
}

QHash<int, QList<int>> FolderChildren(xDbLink &link)
{
    QHash<int, QList<int>> children;
    QSqlQuery q = link.Exec(u"select f_id, f_parent from folders"_s);
    while (q.next())
        children[q.value(1).toInt()].append(q.value(0).toInt());
    return children;
}

std::optional<QString> FolderAccess(xDocDatabase &db, int id)
{
    auto ds = db.OpenDataSet(u"select * from folders where f_id=:id"_s, {{u"id"_s, id}});
    if (ds->Eof())
        return std::nullopt;
    return ds->FieldByName(u"f_access"_s).AsString();
}

QHash<int, QString> FolderAccessDigests(xDocDatabase &db)
{
    QHash<int, QString> digests;
    auto ds = db.OpenDataSet(u"select * from folders"_s, {});
    const int access_col = ds->FieldIndex(u"f_access"_s);
    for (ds->First(); !ds->Eof(); ds->Next())
        digests.insert(ds->FieldByName(u"f_id"_s).AsInteger(),
                       access_col >= 0 ? ds->Fields(access_col).AsString() : QString());
    return digests;
}

void SetFolderAccess(xDocDatabase &db, const QVector<int> &ids, const QString &digest)
{
    // An empty digest is stored as an empty text: a bound empty string would reach some drivers as NULL.
    const QString value = digest.isEmpty() ? u"''"_s : u"?"_s;
    ForEachIdChunk(ids, kIdsPerStatement, [&](const QString &marks, QVariantList values) {
        if (!digest.isEmpty())
            values.prepend(digest);
        db.Link()->Exec(u"update folders set f_access="_s + value + u" where f_id in ("_s + marks + u')',
                        values);
    });
}

QHash<int, QString> FolderPaths(const QVector<xFolderRow> &rows)
{
    QHash<int, QString> paths;
    paths.reserve(rows.size());
    // Every folder follows its parent in the rows.
    for (const xFolderRow &r : rows)
        paths.insert(r.id, r.parent == kRootFolderId ? r.name : paths.value(r.parent) + u'/' + r.name);
    return paths;
}

bool MoveFolder(xDocDatabase &db, int id, int new_parent)
{
    if (!db.IsOpen())
        throw xError(u"No document database is open"_s);
    if (new_parent <= 0)
        new_parent = kRootFolderId;
    xDbTransaction txn(*db.Link(), kDeleteLockWaitMs);
    std::optional<int> parent = FolderParent(db, id);
    if (!parent)
        throw xError(u"The folder %1 no longer exists (another user may have deleted it)"_s.arg(id));
    if (*parent == new_parent)
        return false;
    // Never into itself or below itself: the chain of parents above the new place must not meet it.
    QSet<int> seen;
    for (int above = new_parent; above != kRootFolderId;) {
        if (above == id)
            return false;
        if (seen.contains(above))
            break; // parents stored in a loop lead nowhere
        seen.insert(above);
        const std::optional<int> next = FolderParent(db, above);
        if (!next)
            throw xError(u"The folder %1 no longer exists (another user may have deleted it)"_s.arg(above));
        above = *next;
    }
    db.ExecSQL(u"update folders set f_parent=:parent where f_id=:id"_s,
               {{u"parent"_s, new_parent}, {u"id"_s, id}});
    txn.Commit();
    return true;
}

QString FolderDeletionQuestion(const QString &name, int kept_documents)
{
    QString text = LangString(1004);
    text.replace(u"%s"_s, name);
    if (kept_documents > 0)
        text += u"\n\n%1 document(s) of this folder are also placed in other folders; they stay there and "
                u"only their place here is removed."_s.arg(kept_documents);
    return text;
}

bool DeleteFolderTree(xDocDatabase &db, int id, bool silent_mode, const xConfirmFolderDeletion &confirm)
{
    if (!db.IsOpen())
        throw xError(u"No document database is open"_s);
    if (!silent_mode && confirm) {
        const TreeDocuments docs = DocumentsOfFolders(db, SubTreeFolders(db, id));
        if (!confirm(FolderName(db, id), int(docs.also_elsewhere.size())))
            return false;
    }
    // All of it stands or falls together; what is deleted is decided again inside the transaction.
    xDbTransaction txn(*db.Link(), kDeleteLockWaitMs);
    const QVector<int> folders = SubTreeFolders(db, id);
    const TreeDocuments docs = DocumentsOfFolders(db, folders);
    xDbLink &link = *db.Link();
    DeleteFolderRows(link, folders);
    DeleteReferencesInFolders(link, folders);
    if (!docs.only_here.isEmpty()) {
        DeleteDocRows(link, docs.only_here);
        DeleteEntries(link, docs.only_here);
        DeleteReferencesOfDocuments(link, docs.only_here);
    }
    txn.Commit();
    return true;
}

void LockFolderForNewDocument(xDbLink &link, int folder_id)
{
    QString sql = u"select f_id from folders where f_id=?"_s;
    if (link.engine() == xDbLink::Engine::PostgreSQL)
        sql += u" FOR SHARE"_s;
    else if (link.engine() == xDbLink::Engine::MySQL)
        sql += u" LOCK IN SHARE MODE"_s;
    QSqlQuery q = link.Exec(sql, {folder_id});
    const bool found = q.next();
    q = QSqlQuery();
    if (!found)
        throw xError(u"The folder %1 no longer exists (another user may have deleted it); the document "
                     u"was not stored"_s.arg(folder_id));
}
