// The folder tree in a QTreeWidget: the folder image list, loading the tree from the database (with
// or without the root node), the sibling order and the icons of a node's password state.
#pragma once

#include <QIcon>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class xDocDatabase;

// Item data of a folder node: its f_id (-1 for the root) and the index of its normal-state image.
inline constexpr int kFolderNodeIdRole = Qt::UserRole;
inline constexpr int kFolderNodeImageRole = Qt::UserRole + 1;
inline constexpr int kRootNodeImage = 6;

// Image `index` of the folder image list: 0/1 plain folder (normal/selected), 2/3 a folder protected by
// another password, 4/5 a folder protected by the current password, 6 the root node.
QIcon FolderImage(int index);

// Gives the node the image pair starting at `image` (the selected-state image is the next one; the
// root's pair is 6 and 6).
void SetFolderNodeImage(QTreeWidgetItem *node, int image);
int FolderNodeId(const QTreeWidgetItem *node);
int FolderNodeImage(const QTreeWidgetItem *node);

// Empties the tree and fills it from the folders table. With the root, every top-level folder goes
// under a root node captioned root_caption. The tree is sorted; with select_first the first node (the
// root, or the first top-level folder) is selected and scrolled to.
void LoadFolderTree(QTreeWidget *tree, xDocDatabase &db, bool with_root, const QString &root_caption,
                    bool sort_by_name, bool select_first);

// Sorts every level of the tree: by name (upper-cased, compared as bytes) or by identifier.
void SortFolderTree(QTreeWidget *tree, bool by_name);

// The first node (depth first, in display order) whose identifier is id, or none.
QTreeWidgetItem *FindFolderNode(QTreeWidget *tree, int id);
