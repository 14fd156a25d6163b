// Main window Tmain_form: wiring of the folder tree, the document list, the notes and their commands -
// signals, keys, in-place editing and focus changes reach the handlers of main_form_tree/docs.cpp.
#include "ui/main/main_form.h"

#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Hands the events of one widget to a handler; a true answer consumes the event.
class EventHook : public QObject
{
public:
    EventHook(QObject *target, std::function<bool(QEvent *)> handler)
        : QObject(target), handler_(std::move(handler))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return handler_(event); }

private:
    std::function<bool(QEvent *)> handler_;
};

// In-place editing of folder names: the root refuses it, and a confirmed text goes to the
// folder-edited step (which writes the row and then shows the text).
class FolderNameDelegate : public QStyledItemDelegate
{
public:
    FolderNameDelegate(Tmain_form *form) : QStyledItemDelegate(form->TreeView1), form_(form) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (!form_->TreeView1Editing(Node(index)))
            return nullptr;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // No longer than the column holds (50 characters locally, 30 on servers): a longer name
        // would fail to be stored after the user has typed it.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setMaxLength(form_->db.db_type() == 1 ? 50 : 30);
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QTreeWidgetItem *node = Node(index);
        if (line && node)
            form_->TreeView1Edited(node, line->text());
    }

private:
    // Editing always happens on the current node (F2, a click on the selected node, a new folder).
    QTreeWidgetItem *Node(const QModelIndex &index) const
    {
        QTreeWidgetItem *node = form_->TreeView1->currentItem();
        if (node && node->data(0, kFolderNodeIdRole) == index.data(kFolderNodeIdRole))
            return node;
        return nullptr;
    }

    Tmain_form *form_;
};

bool IsKey(QEvent *event, int key)
{
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == key &&
           static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
}

} // namespace

void Tmain_form::ConnectFolderAndDocumentCommands()
{
    // Folder tree.
    TreeView1->setItemDelegate(new FolderNameDelegate(this));
    TreeView1->setMouseTracking(true); // highlights the node under the mouse
    QPalette tree_palette = TreeView1->palette();
    tree_palette.setColor(QPalette::Base, tree_palette.color(QPalette::ToolTipBase));
    TreeView1->setPalette(tree_palette);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!db_busy)
            TreeView1Change();
    });
    new EventHook(TreeView1, [this](QEvent *e) {
        if (IsKey(e, Qt::Key_Insert)) {
            NewFolderClick();
            return true;
        }
        if (IsKey(e, Qt::Key_Delete)) {
            DeleteSelectedFolder();
            return true;
        }
        return false;
    });
    connect(NewFolder, &QToolButton::clicked, this, &Tmain_form::NewFolderClick);
    connect(Folder1, &QAction::triggered, this, &Tmain_form::NewFolderClick);
    connect(New2, &QAction::triggered, this, &Tmain_form::NewFolderClick);
    connect(Delete1, &QAction::triggered, this, &Tmain_form::DeleteSelectedFolder);
    connect(SortbyName1, &QAction::triggered, this, &Tmain_form::SortbyName1Click);
    connect(SetPassword1, &QAction::triggered, this, &Tmain_form::SetPassword1Click);
    connect(ChangePassword1, &QAction::triggered, this, &Tmain_form::ChangePassword1Click);
    connect(fold_menu, &QMenu::aboutToShow, this, &Tmain_form::fold_menuPopup);

    // Delete command: the toolbar button and the Edit menu act on the pane that has the focus.
    connect(Delbtn, &QToolButton::clicked, this, &Tmain_form::DelbtnClick);
    connect(Delete2, &QAction::triggered, this, &Tmain_form::DelbtnClick);
    connect(dl, &QAction::triggered, this, &Tmain_form::DeleteSelectedDocument);

    // Document list.
    DocListModel *model = docs_view->model();
    connect(model, &DocListModel::NameEdited, this, &Tmain_form::docs_listEdited);
    connect(docs_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                for (const QModelIndex &i : deselected.indexes())
                    if (i.column() == DocListModel::ColName)
                        docs_listSelectItem(i.data(DocListModel::DocIdRole).toInt(), false);
                // A removed row is deselected without an index; its notes were saved by the listing.
                if (deselected.isEmpty() && SelectedDocument() == 0)
                    SetDocumentCommandsEnabled(false);
                for (const QModelIndex &i : selected.indexes())
                    if (i.column() == DocListModel::ColName)
                        docs_listSelectItem(i.data(DocListModel::DocIdRole).toInt(), true);
            });
    docs_list->header()->setSectionsClickable(true);
    connect(docs_list->header(), &QHeaderView::sectionClicked, this, &Tmain_form::docs_listColumnClick);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(docs_view->details()),
                                    static_cast<QAbstractItemView *>(docs_view->icons())}) {
        new EventHook(view, [this](QEvent *e) {
            if (e->type() == QEvent::FocusIn)
                docs_listEnter();
            if (IsKey(e, Qt::Key_Insert)) {
                Create->trigger();
                return true;
            }
            if (IsKey(e, Qt::Key_Delete)) {
                DeleteSelectedDocument();
                return true;
            }
            return false;
        });
    }
    connect(copyref, &QAction::triggered, this, &Tmain_form::copyrefClick);
    connect(Copyreference1, &QAction::triggered, this, &Tmain_form::Copyreference1Click);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &Tmain_form::PopupMenu2Popup);

    // Notes: saved when the editor loses the focus.
    new EventHook(d_notes, [this](QEvent *e) {
        if (e->type() == QEvent::FocusOut)
            d_notesExit();
        return false;
    });
}
