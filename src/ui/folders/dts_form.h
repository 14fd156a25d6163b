// Window Tdts_form: "Select Folder", the folder chooser (created once at start-up and reused).
// The caller fills tree_nav (LoadFolderTree without the root), sets CheckBox1, shows it and reads back.
#pragma once

#include "ui/shell/lang_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class xDocDatabase;

class Tdts_form : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdts_form(QWidget *parent = nullptr);

    QTreeWidget *tree_nav = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel
    QCheckBox *CheckBox1 = nullptr; // "Include subfolders"

    // The chosen folder's identifier (0 when no node is selected).
    int SelectedFolder() const;
    // A line above the tree saying what the folder is chosen for; an empty text hides it.
    void SetPrompt(const QString &text);
    QString Prompt() const;

private:
    QLabel *prompt_ = nullptr;
};

// Fills the chooser with the folders (no root node, first top-level folder selected), hides or shows
// "Include subfolders", shows it modally and returns the chosen folder's identifier, or 0 when the user
// did not choose one. *include_subfolders receives the box when given.
int ChooseFolder(Tdts_form &dialog, xDocDatabase &db, bool sort_by_name, bool show_check_box = false,
                 bool *include_subfolders = nullptr);
