// Main window Tmain_form: the folder tree pane - loading, creating, renaming, sorting and deleting
// folders, and the folder password commands. The work itself is done by the folder operations.
#include "ui/main/main_form.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "core/db/folder_ops.h"
#include "core/db/folder_passwords.h"
#include "ui/main/app_windows.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/shell/message_box.h"
#include "ui/folders/pwd_chng_form.h"
#include "ui/folders/pwd_set_form.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

// The folder-tree helpers read and write node data through kFolderNodeIdRole and
// kFolderNodeImageRole, while Tmain_form uses NodeIdRole and NodeImageRole. The build stops if the
// two pairs ever differ, so both sides keep reading the same identifier and image from a node.
static_assert(Tmain_form::NodeIdRole == kFolderNodeIdRole &&
                  Tmain_form::NodeImageRole == kFolderNodeImageRole,
              "the main window and the folder tree keep the node data in the same roles");

// Returns the current node's folder identifier, or 0 when no node is current. Callers such as
// SetPassword1Click treat 0 or less as no folder.
int Tmain_form::SelectedFolder() const
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    return node ? FolderNodeId(node) : 0;
}

void Tmain_form::LoadFolderTree()
{
    // The first activation restores the saved selection itself, so no node is selected then.
    ::LoadFolderTree(TreeView1, db, true, db_caption, SortbyName1->isChecked(), !starting_up);
    // The folder commands stay disabled until the tree has been loaded once.
    for (QAction *a : {Folder1, New2, SortbyName1})
        a->setEnabled(true);
    NewFolder->setEnabled(true);
}

int Tmain_form::CreateFolderRecord(int parent, const QString &name)
{
    return ::CreateFolderRecord(db, parent, name);
}

void Tmain_form::NewFolderClick()
{
    // Nothing can be added without an open database or before LoadFolderTree has built the
    // top-level node.
    if (!db.IsOpen() || TreeView1->topLevelItemCount() == 0)
        return;
    // The new folder goes under the current node. With no current node, or with the root current,
    // it goes under the first top-level node instead.
    QTreeWidgetItem *parent = TreeView1->currentItem();
    if (!parent || FolderNodeId(parent) == kRootFolderId)
        parent = TreeView1->topLevelItem(0);

    // The identifier first: a folder that cannot get one is not created at all.
    int id = 0;
    try {
        id = NewFolderId(db);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
        return;
    }
    // Language text 1003 is the default caption the folder is stored with, until the user renames
    // it.
    const QString caption = LangString(1003);
    auto *node = new QTreeWidgetItem(parent);
    node->setText(0, caption);
    node->setData(0, kFolderNodeIdRole, id);
    // The flag lets the editor opened at the end of this method rename the node in place.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    // A sub-folder shows its parent's password state.
    SetFolderNodeImage(node, FolderNodeId(parent) == kRootFolderId ? 0 : FolderNodeImage(parent));
    parent->setExpanded(true);
    TreeView1->setCurrentItem(node); // lists the new, empty folder

    // The flag makes the call below insert the row instead of renaming it. The folder is stored
    // under its default caption before any editing starts, so it exists even if the editor is left
    // unchanged.
    creating_folder = true;
    TreeView1Edited(node, caption);
    // The editor opens only while the node still belongs to a tree widget.
    if (node->treeWidget())
        TreeView1->editItem(node);
}

// Decides whether a node may be renamed in place: a null node and the root node may not, every
// other node may.
bool Tmain_form::TreeView1Editing(const QTreeWidgetItem *node) const
{
    return node && FolderNodeId(node) != kRootFolderId;
}

void Tmain_form::TreeView1Edited(QTreeWidgetItem *node, const QString &text)
{
    if (!node)
        return;
    try {
        if (creating_folder) {
            // The flag is cleared before the insert, so if the insert throws, the next edit is
            // still treated as a rename.
            creating_folder = false;
            const QTreeWidgetItem *parent = node->parent();
            // A node without a parent is stored under kRootFolderId.
            InsertFolderRow(db, FolderNodeId(node), parent ? FolderNodeId(parent) : kRootFolderId, text);
        } else {
            RenameFolder(db, FolderNodeId(node), text);
        }
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
        return;
    }
    // The caption changes only after the database has accepted it. On an error the node keeps its
    // old text.
    node->setText(0, text);
}

void Tmain_form::SortbyName1Click()
{
    // The item has toggled its own check mark already.
    reg_vals.Set(u"sort_folders"_s, SortbyName1->isChecked());
    SortFolderTree(TreeView1, SortbyName1->isChecked());
}

void Tmain_form::fold_menuPopup()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    // The root can be neither deleted nor given a password. For other nodes only Delete1 is
    // updated here, and the password items keep the state the password commands left them in.
    if (node && FolderNodeId(node) == kRootFolderId) {
        for (QAction *a : {Delete1, SetPassword1, ChangePassword1})
            a->setEnabled(false);
        return;
    }
    Delete1->setEnabled(node != nullptr);
}

bool Tmain_form::DeleteFolderTree(int folder_id)
{
    // The callback asks with text 1004, its %s replaced by the folder name, under title 1005. It
    // lets the deletion go ahead only on Yes. silent_mode is passed to the folder operation along
    // with it.
    return ::DeleteFolderTree(db, folder_id, silent_mode, [this](const QString &name) {
        QString text = LangString(1004);
        text.replace(u"%s"_s, name);
        return MsgBox::Question(this, LangString(1005), text) == QMessageBox::Yes;
    });
}

void Tmain_form::DeleteSelectedFolder()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node || FolderNodeId(node) == kRootFolderId || !db.IsOpen())
        return;
    try {
        // A false result leaves the tree, the image view and the list as they are.
        if (!DeleteFolderTree(FolderNodeId(node)))
            return;
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
        return;
    }
    delete node; // with every node below it; the tree selects a neighbour
    // Once the node is gone, the image view is hidden and TreeView1Change runs for the node that
    // is now current.
    pvx_img->hide();
    TreeView1Change();
}

void Tmain_form::RefreshFolderIcons()
{
    // FolderIconStates maps folder identifiers to image states for current_password. The root
    // node, and nodes missing from the map, keep their image.
    const QHash<int, int> states = FolderIconStates(db, current_password);
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const int id = FolderNodeId(*it);
        if (id != kRootFolderId && states.contains(id))
            SetFolderNodeImage(*it, states.value(id));
    }
}

void Tmain_form::SetPassword1Click()
{
    const int folder = SelectedFolder();
    if (folder <= 0 || !windows())
        return;
    Tpwd_set *dialog = windows()->pwd_set.get();
    if (dialog->exec() != QDialog::Accepted)
        return;
    try {
        // A false result leaves the icons and both menu items unchanged.
        if (!SetFolderPassword(db, folder, dialog->Password(), current_password))
            return;
        RefreshFolderIcons();
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
        return;
    }
    // Once a password is set, the folder offers Change instead of Set.
    SetPassword1->setEnabled(false);
    ChangePassword1->setEnabled(true);
}

void Tmain_form::ChangePassword1Click()
{
    const int folder = SelectedFolder();
    if (folder <= 0 || !windows())
        return;
    Tpwd_chng *dialog = windows()->pwd_chng.get();
    if (dialog->exec() != QDialog::Accepted)
        return;
    try {
        const xPasswordChange result =
            ChangeFolderPassword(db, folder, dialog->OldPassword(), dialog->NewPassword(), current_password);
        // Only WrongOld is reported. Changed refreshes the icons, and any other result does
        // nothing.
        if (result == xPasswordChange::WrongOld) {
            MsgBox::Warning(this, u"Error"_s, u"Old password is invalid . Password was not changed"_s);
            return;
        }
        if (result == xPasswordChange::Changed)
            RefreshFolderIcons();
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}
