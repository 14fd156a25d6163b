// Folder operations: reading the folder tree's rows, creating, renaming and deleting folders.
// Deletion removes a whole sub-tree with its documents inside one transaction.
#include "core/db/folder_ops.h"

#include "core/db/counters.h"
#include "core/db/db_limits.h"
#include "core/db/doc_database.h"
#include "core/db/pvx_dataset.h"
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

// The folder and every folder below it, parents first; a folder table whose parents loop back cannot
// make this run for ever.
QVector<int> SubTreeFolders(xDocDatabase &db, int id)
{
    QVector<int> tree{id};
    QSet<int> seen{id};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        auto children = db.NewDataSet(u"select * from folders where f_parent="_s + QString::number(tree[i]));
        children->Open();
        for (children->First(); !children->Eof(); children->Next()) {
            const int f_id = children->FieldByName(u"f_id"_s).AsInteger();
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
    QVector<int> docs;
    QSet<int> seen;
    for (qsizetype from = 0; from < folders.size(); from += kIdsPerStatement) {
        QStringList chunk;
        for (qsizetype i = from; i < std::min(folders.size(), from + kIdsPerStatement); ++i)
            chunk.append(QString::number(folders[i]));
        QSqlQuery q =
            db.Link()->Exec(u"select doc_id from referenc where folder_id in ("_s + chunk.join(u',') + u')');
        while (q.next()) {
            const int d = q.value(0).toInt();
            if (!seen.contains(d)) {
                seen.insert(d);
                docs.append(d);
            }
        }
    }
    QSet<int> elsewhere;
    for (qsizetype from = 0; from < docs.size(); from += kIdsPerStatement) {
        QStringList chunk;
        for (qsizetype i = from; i < std::min(docs.size(), from + kIdsPerStatement); ++i)
            chunk.append(QString::number(docs[i]));
        QSqlQuery q = db.Link()->Exec(u"select doc_id, folder_id from referenc where doc_id in ("_s +
                                      chunk.join(u',') + u')');
        while (q.next()) {
            if (!in_tree.contains(q.value(1).toInt()))
                elsewhere.insert(q.value(0).toInt());
        }
    }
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
    DeleteWhereIn(db, u"delete from folders where f_id"_s, folders);
    DeleteWhereIn(db, u"delete from referenc where folder_id"_s, folders);
    if (!docs.only_here.isEmpty()) {
        DeleteWhereIn(db, u"delete from doc where id"_s, docs.only_here);
        DeleteWhereIn(db, u"delete from doc_refs where doc_id"_s, docs.only_here);
        DeleteWhereIn(db, u"delete from referenc where doc_id"_s, docs.only_here);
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
