// The folder tree in a QTreeWidget: image list, loading from the folders table, sorting and icons.
// Used by the main window's folder pane and by the folder chooser.
#include "ui/folders/folder_tree.h"

#include "core/db/folder_ops.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSide = 16;

// A padlock in the lower right corner: red for another password, green for the current one.
QPixmap WithLock(const QPixmap &base, QColor colour)
{
    QPixmap pm = base;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = pm.width() / pm.devicePixelRatio();
    const QRectF body(s * 0.5, s * 0.55, s * 0.45, s * 0.4);
    p.setPen(QPen(colour.darker(150), std::max(1.0, s / 12)));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(body.left() + body.width() * 0.2, body.top() - body.height() * 0.55, body.width() * 0.6,
                     body.height() * 0.9),
              0, 180 * 16);
    p.setBrush(colour);
    p.drawRect(body);
    return pm;
}

QPixmap Image(int index)
{
    const QStyle *style = QApplication::style();
    const QPixmap closed = style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(kSide, kSide);
    const QPixmap open = style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(kSide, kSide);
    switch (index) {
    case 0:
        return closed;
    case 1:
        return open;
    case 2:
        return WithLock(closed, QColor(200, 50, 40));
    case 3:
        return WithLock(open, QColor(200, 50, 40));
    case 4:
        return WithLock(closed, QColor(40, 150, 60));
    case 5:
        return WithLock(open, QColor(40, 150, 60));
    default:
        return style->standardIcon(QStyle::SP_DriveHDIcon).pixmap(kSide, kSide);
    }
}

QIcon NodeIcon(int image)
{
    // The pairs are made once: a tree of thousands of folders shares them.
    static QHash<int, QIcon> cache;
    auto it = cache.find(image);
    if (it != cache.end())
        return *it;
    QIcon icon;
    icon.addPixmap(Image(image), QIcon::Normal);
    icon.addPixmap(Image(image == kRootNodeImage ? image : image + 1), QIcon::Selected);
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
    return QIcon(Image(index));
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
