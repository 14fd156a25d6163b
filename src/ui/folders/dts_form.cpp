// Window Tdts_form: "Select Folder", the folder chooser: a read-only folder tree, OK, Cancel and the
// "Include subfolders" box that only the search shows.
#include "ui/folders/dts_form.h"

#include "ui/folders/folder_tree.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The prompt and the "Include subfolders" box start hidden; SetPrompt and ChooseFolder show them.
Tdts_form::Tdts_form(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"dts_form"_s);
    setWindowTitle(u"Select Folder"_s);
    resize(300, 360);

    // A line above the tree that says what the choice is for, when the caller gives one.
    prompt_ = new QLabel(this);
    prompt_->setWordWrap(true);
    prompt_->hide();

    tree_nav = new QTreeWidget(this);
    tree_nav->setObjectName(u"tree_nav"_s);
    tree_nav->setHeaderHidden(true);
    tree_nav->setIndentation(19);
    tree_nav->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_nav->setMouseTracking(true); // hot tracking

    CheckBox1 = new QCheckBox(u"Include subfolders"_s, this);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    CheckBox1->setChecked(true);
    CheckBox1->hide();

    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject); // Escape too (QDialog)
    // A double click accepts only when there is a current item. OK accepts regardless, and
    // SelectedFolder then gives 0.
    connect(tree_nav, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (tree_nav->currentItem())
            accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addWidget(OkCancelRow(this, Button1, Button2), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(tree_nav, 1);
    layout->addLayout(buttons);
    ApplyLanguage(this);
}

// An empty text hides the line, so passing an empty string removes an earlier prompt.
void Tdts_form::SetPrompt(const QString &text)
{
    prompt_->setText(text);
    prompt_->setVisible(!text.isEmpty());
}

QString Tdts_form::Prompt() const
{
    return prompt_->text();
}

int Tdts_form::SelectedFolder() const
{
    // 0 when nothing is current, the same value ChooseFolder returns on Cancel.
    const QTreeWidgetItem *node = tree_nav->currentItem();
    return node ? FolderNodeId(node) : 0;
}

int ChooseFolder(Tdts_form &dialog, xDocDatabase &db, bool sort_by_name, bool show_check_box,
                 bool *include_subfolders)
{
    // The tree is loaded again from db on each call, so it shows the folders as they are now.
    LoadFolderTree(dialog.tree_nav, db, false, QString(), sort_by_name, true);
    dialog.CheckBox1->setVisible(show_check_box);
    // Each showing with the box starts checked, whatever was chosen last time.
    if (show_check_box)
        dialog.CheckBox1->setChecked(true);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // Written only on OK and only when a pointer is given; on Cancel it is left untouched.
    if (include_subfolders)
        *include_subfolders = dialog.CheckBox1->isChecked();
    return dialog.SelectedFolder();
}
