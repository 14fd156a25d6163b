// The main window's folder tree pane ("xPanel5" with "TreeView1"): loading the tree, creating, renaming,
// sorting and deleting folders, and the folder passwords. It tells the window when the folder changes.
#pragma once

#include <QObject>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class xMainActions;
class xWorkspace;

class xFolderPane : public QObject
{
    Q_OBJECT
public:
    xFolderPane(xWorkspace &workspace, xMainActions &actions, QWidget *parent_widget);

    // The pane's widget (caption "Folders" above the tree) and the tree.
    QWidget *xPanel5 = nullptr;
    QTreeWidget *TreeView1 = nullptr;

    // Fills the tree from the database under its root node; selects the root unless the first activation
    // restores the selection itself.
    void LoadFolderTree(const QString &root_caption);
    // Selects the plain folder (no password icon) with this identifier, if there is one.
    void RestoreSelection(int folder_id);
    // The selected node's folder identifier (-1 the root), 0 without a selection.
    int SelectedFolder() const;
    // A folder other than the root is selected.
    bool FolderSelected() const;

    void NewFolderClick();
    bool TreeView1Editing(const QTreeWidgetItem *node) const;
    void TreeView1Edited(QTreeWidgetItem *node, const QString &text);
    void SortbyName1Click();
    void fold_menuPopup();
    // Deletes the folder's sub-tree with its documents after the question (none while silent).
    bool DeleteFolderTree(int folder_id);
    // The folder branch of the delete command.
    void DeleteSelectedFolder();
    int CreateFolderRecord(int parent, const QString &name);
    void SetPassword1Click();
    void ChangePassword1Click();
    void RefreshFolderIcons();
    // Forgets the folder password typed in this run (its folders show as protected by another password).
    void ForgetPassword();
    bool RemembersPassword() const { return !current_password_.isEmpty(); }

signals:
    // Another node became current (or none): the window lists it.
    void FolderChanged();
    // The selected folder was deleted with its sub-tree; the selection moved to a neighbour.
    void FolderDeleted();
    // The user clicked a folder or moved to one with the keyboard.
    void UserSelected();

private:
    // Questions and messages belong to the window.
    QWidget *Owner() const;

    xWorkspace &ws_;
    xMainActions &actions_;
    bool creating_folder_ = false; // a new folder node waits for its row (the next edit inserts it)
    QString current_password_;     // digest of the last folder password set or changed in this run
};
