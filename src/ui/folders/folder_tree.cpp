// The folder tree in a QTreeWidget: image list, loading from the folders table, sorting and icons.
// Used by the main window's folder pane and by the folder chooser.
#include "ui/folders/folder_tree.h"

#include "core/db/folder_ops.h"
#include "ui/shell/theme_icons.h"

#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The freedesktop names of the folder image list: 0/1 plain folder, 2/3 protected by another password,
// 4/5 protected by the current password, 6 the root node standing for the database.
QString ImageName(int index)
{
    switch (index) {
    case 0:
        return u"folder"_s;
    case 1:
        return u"folder-open"_s;
    case 2:
    case 3:
        return u"folder-locked"_s;
    case 4:
    case 5:
        return u"folder-unlocked"_s;
    default:
        return u"server-database"_s;
    }
}

QIcon NodeIcon(int image)
{
    // The pairs are made once: a tree of thousands of folders shares them.
    static QHash<int, QIcon> cache;
    auto it = cache.find(image);
    if (it != cache.end())
        return *it;
    const QIcon icon = SelectedStateIcon(ThemeIcon(ImageName(image)),
                                         ThemeIcon(ImageName(image == kRootNodeImage ? image : image + 1)));
    cache.insert(image, icon);
    return icon;
}

void SortChildren(QTreeWidgetItem *parent, bool by_name)
{
    QList<QTreeWidgetItem *> kids = parent->takeChildren();
    std::stable_sort(kids.begin(), kids.end(), [by_name](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        // Strict order for the sort: a goes first only when b would not go before it.
        return !FolderSortsBefore(b->text(0), FolderNodeId(b), a->text(0), FolderNodeId(a), by_name);
    });
    parent->addChildren(kids);
    for (QTreeWidgetItem *k : kids)
        SortChildren(k, by_name);
}

} // namespace

QIcon FolderImage(int index)
{
    return ThemeIcon(ImageName(index));
}

void SetFolderNodeImage(QTreeWidgetItem *node, int image)
{
    node->setData(0, kFolderNodeImageRole, image);
    node->setIcon(0, NodeIcon(image));
}

int FolderNodeId(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kFolderNodeIdRole).toInt() : 0;
}

int FolderNodeImage(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kFolderNodeImageRole).toInt() : 0;
}

void LoadFolderTree(QTreeWidget *tree, xDocDatabase &db, bool with_root, const QString &root_caption,
                    bool sort_by_name, bool select_first)
{
    tree->setUpdatesEnabled(false);
    tree->clear();
    QTreeWidgetItem *root = nullptr;
    if (with_root) {
        root = new QTreeWidgetItem(tree);
        root->setText(0, root_caption);
        root->setData(0, kFolderNodeIdRole, kRootFolderId);
        root->setFlags(root->flags() & ~Qt::ItemIsEditable);
        SetFolderNodeImage(root, kRootNodeImage);
    }
    try {
        const QVector<xFolderRow> rows = LoadFolderRows(db);
        QHash<int, QTreeWidgetItem *> nodes;
        nodes.reserve(rows.size());
        for (const xFolderRow &r : rows) {
            QTreeWidgetItem *node = nullptr;
            if (r.parent == kRootFolderId)
                node = root ? new QTreeWidgetItem(root) : new QTreeWidgetItem(tree);
            else
                node = new QTreeWidgetItem(nodes.value(r.parent));
            node->setText(0, r.name);
            node->setData(0, kFolderNodeIdRole, r.id);
            node->setFlags(node->flags() | Qt::ItemIsEditable);
            SetFolderNodeImage(node, 0);
            nodes.insert(r.id, node);
        }
    } catch (...) {
        tree->setUpdatesEnabled(true);
        throw;
    }
    SortFolderTree(tree, sort_by_name);
    if (root)
        root->setExpanded(true);
    if (select_first && tree->topLevelItemCount() > 0) {
        QTreeWidgetItem *first = tree->topLevelItem(0);
        tree->setCurrentItem(first);
        tree->scrollToItem(first, QAbstractItemView::PositionAtTop);
    }
    tree->setUpdatesEnabled(true);
}

void SortFolderTree(QTreeWidget *tree, bool by_name)
{
    QTreeWidgetItem *current = tree->currentItem();
    // Taking children out of the tree forgets which were open; remember them by identity.
    QList<QTreeWidgetItem *> expanded;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isExpanded())
            expanded.append(*it);
    const bool blocked = tree->blockSignals(true);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        SortChildren(tree->topLevelItem(i), by_name);
    QList<QTreeWidgetItem *> tops;
    while (tree->topLevelItemCount() > 0)
        tops.append(tree->takeTopLevelItem(0));
    std::stable_sort(tops.begin(), tops.end(), [by_name](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return !FolderSortsBefore(b->text(0), FolderNodeId(b), a->text(0), FolderNodeId(a), by_name);
    });
    tree->addTopLevelItems(tops);
    for (QTreeWidgetItem *item : expanded)
        item->setExpanded(true);
    if (current)
        tree->setCurrentItem(current);
    tree->blockSignals(blocked);
}

QTreeWidgetItem *FindFolderNode(QTreeWidget *tree, int id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (FolderNodeId(*it) == id)
            return *it;
    return nullptr;
}
