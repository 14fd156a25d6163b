// The folders table and the folder operations on the open document database: reading the folder tree,
// creating, renaming and deleting folders, the password digests. Every statement on the table is here;
// the windows and the command line call these, none of them touches a widget.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class xDocDatabase;
class xDbLink;

// Identifier of the folder tree's root node; folders created at the top level carry it as f_parent.
inline constexpr int kRootFolderId = -1;

// One folder as the tree shows it.
struct xFolderRow
{
    int id = 0;
    int parent = kRootFolderId; // the parent's f_id, or kRootFolderId for a top-level folder
    QString name;
    QString access; // f_access: password digest, empty without one
};

// The folders in the order the tree loader adds them: rows read by f_parent, f_id, f_name; every
// folder follows its parent (a folder moved below a younger one comes after it), and a folder whose
// parent is not in the tree is left out (with its sub-tree). A stored f_parent of 0 or less is given as
// kRootFolderId.
QVector<xFolderRow> LoadFolderRows(xDocDatabase &db);

// Sibling order of the tree. By name: both names upper-cased with the system's locale rules and
// compared as bytes; otherwise by identifier (creation order). Never reports two folders as equal:
// when a does not come after b, it comes before.
bool FolderSortsBefore(const QString &a_name, int a_id, const QString &b_name, int b_id, bool by_name);

// The next folder identifier from the folder counter (throws xError when none can be issued).
int NewFolderId(xDocDatabase &db);
// Adds the folders row (name, id, parent) with bound values. A parent of 0 or less is stored as
// kRootFolderId.
void InsertFolderRow(xDocDatabase &db, int id, int parent, const QString &name);
// Takes the next identifier and adds the folder; returns its identifier. Touches no tree.
int CreateFolderRecord(xDocDatabase &db, int parent, const QString &name);
// Renames the folder (bound values); false when no folder has that identifier.
bool RenameFolder(xDocDatabase &db, int id, const QString &name);
// The folder's name, or an empty string when there is no such folder; *found tells which.
QString FolderName(xDocDatabase &db, int id, bool *found = nullptr);
bool FolderExists(xDocDatabase &db, int id);
// The identifiers of the folders whose parent is id, in the table's order.
QVector<int> ChildFolderIds(xDocDatabase &db, int id);
// Every folder's identifier by its stored parent (f_parent as stored), in the table's order.
QHash<int, QList<int>> FolderChildren(xDbLink &link);

// The folder's password digest (f_access) as stored, none when there is no such folder.
std::optional<QString> FolderAccess(xDocDatabase &db, int id);
// The digest of every folder by its identifier (empty without one, or in a table without f_access).
QHash<int, QString> FolderAccessDigests(xDocDatabase &db);
// Stores the digest in the folders (an empty digest removes their password).
void SetFolderAccess(xDocDatabase &db, const QVector<int> &ids, const QString &digest);

// The folder's parent (kRootFolderId at the top level), none when there is no such folder.
std::optional<int> FolderParent(xDocDatabase &db, int id);

// Every folder's path as a person reads it: the names from the top level down, joined by "/".
QHash<int, QString> FolderPaths(const QVector<xFolderRow> &rows);

// Moves the folder with everything in it below new_parent (0 or less: the top level), in one transaction.
// False, and nothing changed, when new_parent is the folder itself, lies below it, or is its parent already.
// Throws xError when a folder involved no longer exists.
bool MoveFolder(xDocDatabase &db, int id, int new_parent);

// Asked before a folder is deleted, with its name and the number of documents of its tree that are also
// placed in folders outside it (they keep those places); false keeps the folder.
using xConfirmFolderDeletion = std::function<bool(const QString &name, int kept_documents)>;

// The question asked before deleting a folder: text 1004 with the name, and, when documents of its tree
// are also in other folders, how many of them stay there.
QString FolderDeletionQuestion(const QString &name, int kept_documents);

// Deletes the folder with its sub-folders. A document placed only in folders of that tree is deleted;
// one also placed in a folder outside it loses only its places inside the tree and stays in the others.
// Unless silent_mode is set, confirm is asked first (an empty confirm counts as yes); false comes back
// when it declined. Everything happens in one transaction: an error leaves every row in place and
// propagates as xError.
bool DeleteFolderTree(xDocDatabase &db, int id, bool silent_mode, const xConfirmFolderDeletion &confirm);

// Inside the transaction that adds a document to the folder: makes sure the folder is still there and
// keeps another connection from deleting it until the transaction ends (a shared row lock on servers;
// SQLite's write lock already does). Throws xError when the folder is gone.
void LockFolderForNewDocument(xDbLink &link, int folder_id);
