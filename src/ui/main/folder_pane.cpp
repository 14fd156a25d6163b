// The main window's folder tree pane: loading, creating, renaming, sorting and deleting folders, and the
// folder password commands. The work itself is done by the folder operations.
#include "ui/main/folder_pane.h"

#include "core/db/connection.h"
#include "core/db/doc_database.h"
#include "core/db/folder_ops.h"
#include "core/db/folder_passwords.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/folders/folder_tree.h"
#include "ui/folders/pwd_chng_form.h"
#include "ui/folders/pwd_set_form.h"
#include "ui/main/app_windows.h"
#include "ui/main/event_hook.h"
#include "ui/main/main_actions.h"
#include "ui/main/pane_widgets.h"
#include "ui/main/workspace.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

namespace {

// In-place editing of folder names: the root refuses it, and a confirmed text goes to the
// folder-edited step (which writes the row and then shows the text).
class FolderNameDelegate : public QStyledItemDelegate
{
public:
    FolderNameDelegate(xFolderPane *pane, const xWorkspace &ws)
        : QStyledItemDelegate(pane->TreeView1), pane_(pane), ws_(ws)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (!pane_->TreeView1Editing(Node(index)))
            return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // No longer than the column holds (50 characters locally, 30 on servers): a longer name
        // would fail to be stored after the user has typed it.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setMaxLength(const_cast<xWorkspace &>(ws_).db().db_type() == DataSourceType::Local ? 50
                                                                                                     : 30);
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QTreeWidgetItem *node = Node(index);
        if (line && node)
            pane_->TreeView1Edited(node, line->text());
    }

private:
    // Editing always happens on the current node (F2, a click on the selected node, a new folder).
    QTreeWidgetItem *Node(const QModelIndex &index) const
    {
        QTreeWidgetItem *node = pane_->TreeView1->currentItem();
        if (node && node->data(0, kFolderNodeIdRole) == index.data(kFolderNodeIdRole))
            return node;
        return nullptr;
    }

    xFolderPane *pane_;
    const xWorkspace &ws_;
};

} // namespace

xFolderPane::xFolderPane(xWorkspace &workspace, xMainActions &actions, QWidget *parent_widget)
    : QObject(parent_widget), ws_(workspace), actions_(actions)
{
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(u"TreeView1"_s);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        actions_.fold_menu->popup(TreeView1->viewport()->mapToGlobal(pos));
    });
    xPanel5 = CaptionedPane(parent_widget, u"xPanel5"_s, NewCaption(u"Label2"_s, u"Folders"_s), TreeView1);

    TreeView1->setItemDelegate(new FolderNameDelegate(this, ws_));
    TreeView1->setMouseTracking(true); // highlights the node under the mouse
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (ws_.busy())
            return;
        // Moved by the keyboard in the tree (or a new folder made there).
        if (TreeView1->hasFocus())
            emit UserSelected();
        if (TreeView1->currentItem() && ws_.db().IsOpen()) {
            actions_.SetPassword1->setEnabled(true);
            actions_.ChangePassword1->setEnabled(false);
        }
        emit FolderChanged();
    });
    // A click on a folder, the selected one too, makes it what the window's Delete takes.
    new xEventHook(TreeView1->viewport(), [this](QEvent *e) {
        if (e->type() == QEvent::MouseButtonPress &&
            TreeView1->itemAt(static_cast<QMouseEvent *>(e)->position().toPoint()))
            emit UserSelected();
        return false;
    });
    new xEventHook(TreeView1, [this](QEvent *e) {
        // The tree's own Delete comes before the window's shortcut for it.
        if (e->type() == QEvent::ShortcutOverride &&
            IsPlainKey(e, Qt::Key_Delete, QEvent::ShortcutOverride)) {
            e->accept();
            return true;
        }
        if (IsPlainKey(e, Qt::Key_Insert)) {
            NewFolderClick();
            return true;
        }
        if (IsPlainKey(e, Qt::Key_Delete)) {
            DeleteSelectedFolder();
            return true;
        }
        return false;
    });
    connect(actions_.NewFolder, &QToolButton::clicked, this, &xFolderPane::NewFolderClick);
    connect(actions_.Folder1, &QAction::triggered, this, &xFolderPane::NewFolderClick);
    connect(actions_.New2, &QAction::triggered, this, &xFolderPane::NewFolderClick);
    connect(actions_.Delete1, &QAction::triggered, this, &xFolderPane::DeleteSelectedFolder);
    connect(actions_.SortbyName1, &QAction::triggered, this, &xFolderPane::SortbyName1Click);
    connect(actions_.SetPassword1, &QAction::triggered, this, &xFolderPane::SetPassword1Click);
    connect(actions_.ChangePassword1, &QAction::triggered, this, &xFolderPane::ChangePassword1Click);
    connect(actions_.fold_menu, &QMenu::aboutToShow, this, &xFolderPane::fold_menuPopup);
}

QWidget *xFolderPane::Owner() const
{
    return TreeView1->window();
}

int xFolderPane::SelectedFolder() const
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    return node ? FolderNodeId(node) : 0;
}

bool xFolderPane::FolderSelected() const
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    return node && FolderNodeId(node) != kRootFolderId;
}

void xFolderPane::LoadFolderTree(const QString &root_caption)
{
    // The first activation restores the saved selection itself, so no node is selected then.
    ::LoadFolderTree(TreeView1, ws_.db(), true, root_caption, actions_.SortbyName1->isChecked(),
                     !ws_.starting_up());
    // The root shows the database's name; its whole location (passwords masked) is the tooltip.
    if (QTreeWidgetItem *root = TreeView1->topLevelItem(0); root && ws_.db().IsOpen()) {
        const xDocDatabase &db = ws_.db();
        const QString name = DatabaseDisplayName(db.db_type(), db.Location());
        if (!name.isEmpty())
            root->setText(0, name);
        root->setToolTip(0, db.db_type() == DataSourceType::Local
                                ? QDir::toNativeSeparators(db.Location())
                                : root_caption + u'\n' + MaskPasswords(db.Location()));
    }
    for (QAction *a : {actions_.Folder1, actions_.New2, actions_.SortbyName1})
        a->setEnabled(true);
    actions_.NewFolder->setEnabled(true);
}

void xFolderPane::RestoreSelection(int folder_id)
{
    // Only plain folders (icon 0) are selected this way: never the root node, never a protected folder.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        QTreeWidgetItem *node = *it;
        if (FolderNodeId(node) == folder_id && FolderNodeImage(node) == 0) {
            TreeView1->setCurrentItem(node);
            return;
        }
    }
}

int xFolderPane::CreateFolderRecord(int parent, const QString &name)
{
    return ::CreateFolderRecord(ws_.db(), parent, name);
}

void xFolderPane::NewFolderClick()
{
    if (!ws_.db().IsOpen() || TreeView1->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem *parent = TreeView1->currentItem();
    if (!parent || FolderNodeId(parent) == kRootFolderId)
        parent = TreeView1->topLevelItem(0);

    // The identifier first: a folder that cannot get one is not created at all.
    int id = 0;
    try {
        id = NewFolderId(ws_.db());
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        return;
    }
    const QString caption = LangString(1003);
    auto *node = new QTreeWidgetItem(parent);
    node->setText(0, caption);
    node->setData(0, kFolderNodeIdRole, id);
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    // A sub-folder shows its parent's password state.
    SetFolderNodeImage(node, FolderNodeId(parent) == kRootFolderId ? 0 : FolderNodeImage(parent));
    parent->setExpanded(true);
    TreeView1->setCurrentItem(node); // lists the new, empty folder

    creating_folder_ = true;
    TreeView1Edited(node, caption);
    if (node->treeWidget())
        TreeView1->editItem(node);
}

bool xFolderPane::TreeView1Editing(const QTreeWidgetItem *node) const
{
    return node && FolderNodeId(node) != kRootFolderId;
}

void xFolderPane::TreeView1Edited(QTreeWidgetItem *node, const QString &text)
{
    if (!node)
        return;
    try {
        if (creating_folder_) {
            creating_folder_ = false;
            const QTreeWidgetItem *parent = node->parent();
            InsertFolderRow(ws_.db(), FolderNodeId(node), parent ? FolderNodeId(parent) : kRootFolderId,
                            text);
        } else {
            RenameFolder(ws_.db(), FolderNodeId(node), text);
        }
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        return;
    }
    node->setText(0, text);
}

void xFolderPane::SortbyName1Click()
{
    // The item has toggled its own check mark already.
    ws_.settings().Set(u"sort_folders"_s, actions_.SortbyName1->isChecked());
    SortFolderTree(TreeView1, actions_.SortbyName1->isChecked());
}

void xFolderPane::fold_menuPopup()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    if (node && FolderNodeId(node) == kRootFolderId) {
        for (QAction *a : {actions_.Delete1, actions_.SetPassword1, actions_.ChangePassword1})
            a->setEnabled(false);
        return;
    }
    actions_.Delete1->setEnabled(node != nullptr);
}

bool xFolderPane::DeleteFolderTree(int folder_id)
{
    return ::DeleteFolderTree(ws_.db(), folder_id, ws_.silent(), [this](const QString &name, int kept) {
        return MsgBox::Question(Owner(), LangString(1005), FolderDeletionQuestion(name, kept)) ==
               QMessageBox::Yes;
    });
}

void xFolderPane::DeleteSelectedFolder()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node || FolderNodeId(node) == kRootFolderId || !ws_.db().IsOpen())
        return;
    try {
        if (!DeleteFolderTree(FolderNodeId(node)))
            return;
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        return;
    }
    delete node; // with every node below it; the tree selects a neighbour
    emit FolderDeleted();
}

void xFolderPane::ForgetPassword()
{
    current_password_.clear();
    if (ws_.db().IsOpen())
        RefreshFolderIcons();
}

void xFolderPane::RefreshFolderIcons()
{
    const QHash<int, int> states = FolderIconStates(ws_.db(), current_password_);
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const int id = FolderNodeId(*it);
        if (id != kRootFolderId && states.contains(id))
            SetFolderNodeImage(*it, states.value(id));
    }
}

void xFolderPane::SetPassword1Click()
{
    const int folder = SelectedFolder();
    if (folder <= 0 || !ws_.windows())
        return;
    Tpwd_set *dialog = ws_.windows()->pwd_set.get();
    if (dialog->exec() != QDialog::Accepted)
        return;
    try {
        if (!SetFolderPassword(ws_.db(), folder, dialog->Password(), current_password_))
            return;
        RefreshFolderIcons();
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        return;
    }
    actions_.SetPassword1->setEnabled(false);
    actions_.ChangePassword1->setEnabled(true);
}

void xFolderPane::ChangePassword1Click()
{
    const int folder = SelectedFolder();
    if (folder <= 0 || !ws_.windows())
        return;
    Tpwd_chng *dialog = ws_.windows()->pwd_chng.get();
    if (dialog->exec() != QDialog::Accepted)
        return;
    try {
        const xPasswordChange result = ChangeFolderPassword(ws_.db(), folder, dialog->OldPassword(),
                                                            dialog->NewPassword(), current_password_);
        if (result == xPasswordChange::WrongOld) {
            MsgBox::Warning(Owner(), u"Error"_s, u"Old password is invalid . Password was not changed"_s);
            return;
        }
        if (result == xPasswordChange::Changed)
            RefreshFolderIcons();
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}
