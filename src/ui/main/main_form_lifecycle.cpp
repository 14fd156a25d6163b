// Main window Tmain_form: what creation restores from the settings, what the first activation does,
// and what closing records (layout, selection, data source kind).
#include "ui/main/main_form.h"

#include "core/shell/reg_vals.h"
#include "ui/db/db_types_form.h"
#include "ui/main/app_windows.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"

#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

void SetFirstPaneSize(QSplitter *splitter, int size)
{
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    if (total <= size)
        total = splitter->orientation() == Qt::Vertical ? splitter->height() : splitter->width();
    splitter->setSizes({size, std::max(total - size, 1)});
}

int FirstPaneSize(const QSplitter *splitter)
{
    return splitter->sizes().value(0);
}

void Tmain_form::RestoreLayout()
{
    use_compression = reg_vals.AsBoolean(u"use_compression"_s);
    show_preview = reg_vals.AsBoolean(u"show_preview"_s);
    ApplyPreview(show_preview, 104);

    if (!silent_mode) {
        setWindowState(Qt::WindowNoState);
        const int win_left = reg_vals.AsInteger(u"win_left"_s);
        const int win_top = reg_vals.AsInteger(u"win_top"_s);
        const int win_right = reg_vals.AsInteger(u"win_right"_s);
        const int win_bot = reg_vals.AsInteger(u"win_bot"_s);
        move(win_left >= 0 && win_left < win_right ? win_left : 0,
             win_top >= 0 && win_top < win_bot ? win_top : 0);
        // The size is passed on as stored; the window's minimum size bounds one that is too small or
        // negative.
        resize(win_right - win_left, win_bot - win_top);

        switch (reg_vals.AsInteger(u"Maximized"_s)) {
        case 1:
            setWindowState(Qt::WindowMinimized);
            break;
        case 2:
            setWindowState(Qt::WindowMaximized);
            break;
        default:
            break;
        }

        if (const int w = reg_vals.AsInteger(u"left_panel_s"_s); w > 0)
            SetFirstPaneSize(Splitter3, w);
        if (const int h = reg_vals.AsInteger(u"left_top_s"_s); h > 0)
            SetFirstPaneSize(Splitter1, h);
        if (const int h = reg_vals.AsInteger(u"right_top_s"_s); h > 0)
            SetFirstPaneSize(Splitter2, h);

        SetViewStyle(reg_vals.AsInteger(u"ViewStyle"_s));

        // Only the exact value 1 shows the captions; the designed captions stay as they are then.
        if (reg_vals.AsInteger(u"ButtonCaps"_s) == 1)
            ButtonCaptions1->setChecked(true);
        else
            ApplyButtonCaptions(false);
    }

    SortbyName1->setChecked(reg_vals.AsBoolean(u"sort_folders"_s));
}

void Tmain_form::SyncDataSourceDialog()
{
    if (!windows_)
        return;
    Tdb_types *d = windows_->db_types.get();
    if (reg_vals.AsInteger(u"db_type"_s) == 1)
        d->RadioButton1->setChecked(true);
    else
        d->RadioButton2->setChecked(true);
    if (reg_vals.AsInteger(u"use_conn_str"_s) != 0)
        d->RadioButton4->setChecked(true);
    else
        d->RadioButton3->setChecked(true);
    d->Edit1->setText(reg_vals.AsString(u"db_path"_s));
    d->Edit2->setText(reg_vals.AsString(u"ado_conn_str"_s));
}

void Tmain_form::FormActivate()
{
    docs_view->currentView()->update();
    if (activated_once_)
        return;
    activated_once_ = true;
    FirstActivation();
}

void Tmain_form::FirstActivation()
{
    SyncDataSourceDialog();

    starting_up = true;
    OpenDatabaseAtFirstActivation();
    if (!silent_mode) {
        RestoreFolderSelection();
        SetDocumentCommandsEnabled(false);
    }
    starting_up = false;
    UpdateFolderCommands();
}

void Tmain_form::RestoreFolderSelection()
{
    // Only plain folders (icon 0) are selected this way: never the root node, never a protected folder.
    const int wanted = reg_vals.AsInteger(u"sel_folder"_s);
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        QTreeWidgetItem *node = *it;
        if (node->data(0, NodeIdRole).toInt() == wanted && node->data(0, NodeImageRole).toInt() == 0) {
            TreeView1->setCurrentItem(node);
            return;
        }
    }
}

void Tmain_form::SetDocumentCommandsEnabled(bool on)
{
    for (QAction *a : {Export, Properties, Edit, Copy, Print1, Copyreference1})
        a->setEnabled(on);
    SpeedButton8->setEnabled(on);
}

void Tmain_form::UpdateFolderCommands()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    const bool on = node && node->data(0, NodeIdRole).toInt() != -1;
    SpeedButton2->setEnabled(on);
    Delbtn->setEnabled(on);
    New1->menuAction()->setEnabled(on);
    for (QAction *a : {Scan, Import, Scan1, Delete2})
        a->setEnabled(on);
    if (on)
        UpdatePasteState();
    else
        Paste->setEnabled(false);
}

void Tmain_form::RecordLayout()
{
    int state = 0;
    if (isMinimized())
        state = 1;
    else if (isMaximized())
        state = 2;
    reg_vals.Set(u"Maximized"_s, state);
    reg_vals.Set(u"win_left"_s, x());
    reg_vals.Set(u"win_right"_s, x() + width());
    reg_vals.Set(u"win_top"_s, y());
    reg_vals.Set(u"win_bot"_s, y() + height());
    reg_vals.Set(u"left_panel_s"_s, FirstPaneSize(Splitter3));
    reg_vals.Set(u"left_top_s"_s, FirstPaneSize(Splitter1));
    reg_vals.Set(u"right_top_s"_s, FirstPaneSize(Splitter2));
}

void Tmain_form::closeEvent(QCloseEvent *event)
{
    RecordLayout();

    const QTreeWidgetItem *node = TreeView1->currentItem();
    reg_vals.Set(u"sel_folder"_s, node ? node->data(0, NodeIdRole).toInt() : 0);
    const QModelIndexList selected = docs_view->selectionModel()->selectedRows(DocListModel::ColName);
    reg_vals.Set(u"sel_doc"_s,
                 selected.isEmpty() ? 0 : selected.first().data(DocListModel::DocIdRole).toInt());

    if (windows_)
        reg_vals.Set(u"db_type"_s, windows_->db_types->RadioButton1->isChecked() ? 1 : 2);

    db_busy = true;
    event->accept();
}
