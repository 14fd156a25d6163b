// The main window's document list pane: listing the selected folder, selection and notes, renaming,
// sorting, views, references and deletion.
#include "ui/main/doc_list_pane.h"

#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/log.h"
#include "core/store/icon_maker.h"
#include "ui/docs/del_warn_form.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/dts_form.h"
#include "ui/main/app_windows.h"
#include "ui/main/event_hook.h"
#include "ui/main/main_actions.h"
#include "ui/main/pane_widgets.h"
#include "ui/main/workspace.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTextEdit>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Clears a flag when the scope ends, also when an error leaves it.
struct FlagScope
{
    bool &flag;
    explicit FlagScope(bool &f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

} // namespace

xDocListPane::xDocListPane(xWorkspace &workspace, xMainActions &actions, QWidget *parent_widget)
    : QObject(parent_widget), ws_(workspace), actions_(actions)
{
    docs_view = new DocListView;
    docs_list = docs_view->details();
    xPanel4 = CaptionedPane(parent_widget, u"xPanel4"_s, NewCaption(u"Label4"_s, u"Documents"_s), docs_view);

    d_notes = new QTextEdit;
    d_notes->setObjectName(u"d_notes"_s);
    d_notes->setAcceptRichText(false);
    d_notes->setEnabled(false);
    notes_panel =
        CaptionedPane(parent_widget, u"xPanel1"_s, NewCaption(u"Label3"_s, u"Document Notes"_s), d_notes);

    DocListModel *model = docs_view->model();
    // Icons are read for the rows the views show, from the database open at that moment.
    model->SetIconReader([this](const QList<int> &ids) {
        return ws_.db().IsOpen() ? ReadDocumentIcons(ws_.db(), ids) : QHash<int, IconPair>();
    });
    connect(model, &DocListModel::NameEdited, this, &xDocListPane::docs_listEdited);
    connect(docs_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                for (const QModelIndex &i : deselected.indexes())
                    if (i.column() == DocListModel::ColName)
                        docs_listSelectItem(i.data(DocListModel::DocIdRole).toInt(), false);
                // A removed row is deselected without an index; its notes were saved by the listing.
                if (deselected.isEmpty() && SelectedDocument() == 0)
                    emit CurrentDocumentChanged(0);
                for (const QModelIndex &i : selected.indexes())
                    if (i.column() == DocListModel::ColName)
                        docs_listSelectItem(i.data(DocListModel::DocIdRole).toInt(), true);
            });
    docs_list->header()->setSectionsClickable(true);
    connect(docs_list->header(), &QHeaderView::sectionClicked, this, &xDocListPane::docs_listColumnClick);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(docs_view->details()),
                                    static_cast<QAbstractItemView *>(docs_view->icons())}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            actions_.PopupMenu2->popup(view->viewport()->mapToGlobal(pos));
        });
        connect(view, &QAbstractItemView::doubleClicked, this, &xDocListPane::DocumentActivated);
        new xEventHook(view, [this](QEvent *e) {
            if (e->type() == QEvent::FocusIn)
                docs_listEnter();
            if (IsPlainKey(e, Qt::Key_Insert)) {
                actions_.Create->trigger();
                return true;
            }
            if (IsPlainKey(e, Qt::Key_Delete)) {
                DeleteSelectedDocument();
                return true;
            }
            return false;
        });
    }
    connect(actions_.copyref, &QAction::triggered, this, &xDocListPane::copyrefClick);
    connect(actions_.Copyreference1, &QAction::triggered, this, &xDocListPane::Copyreference1Click);
    connect(actions_.dl, &QAction::triggered, this, &xDocListPane::DeleteSelectedDocument);

    // Notes: saved when the editor loses the focus.
    new xEventHook(d_notes, [this](QEvent *e) {
        if (e->type() == QEvent::FocusOut)
            d_notesExit();
        return false;
    });
}

xDocListPane::~xDocListPane() = default;

void xDocListPane::AttachDatabase(xDocDatabase *db)
{
    icon_maker_.reset();
    if (!db || !db->IsOpen() || db->IsReadOnly())
        return;
    icon_maker_ = std::make_unique<xIconMaker>(db->db_type(), db->Location());
    // Drawn on the worker's thread; the rows showing them read their icons again here.
    icon_maker_->SetListener([this](const QList<int> &ids) {
        QMetaObject::invokeMethod(
            this, [this, ids] { docs_view->model()->ForgetIcons(ids); }, Qt::QueuedConnection);
    });
    DrawNotedIcons();
}

void xDocListPane::DrawNotedIcons()
{
    if (!icon_maker_)
        return;
    try {
        icon_maker_->Enqueue(IconsStillToDraw(*ws_.db().Link()));
    } catch (const xError &e) {
        // They are drawn when they are next looked for.
        LogLine(u"Icons still to draw not read: "_s + e.message());
    }
}

QWidget *xDocListPane::Owner() const
{
    return docs_view->window();
}

QModelIndex xDocListPane::SelectedNameIndex() const
{
    // Any selected cell names its row's document, whether a view selected the row or one cell of it.
    const QModelIndexList cells = docs_view->selectionModel()->selectedIndexes();
    return cells.isEmpty() ? QModelIndex() : cells.first().siblingAtColumn(DocListModel::ColName);
}

int xDocListPane::SelectedDocument() const
{
    const QModelIndex name = SelectedNameIndex();
    return name.isValid() ? name.data(DocListModel::DocIdRole).toInt() : 0;
}

QString xDocListPane::SelectedDocumentCaption() const
{
    const QModelIndex name = SelectedNameIndex();
    return name.isValid() ? name.data(Qt::DisplayRole).toString() : QString();
}

bool xDocListPane::SelectDocumentById(int doc_id)
{
    const int row = docs_view->model()->RowOf(doc_id);
    if (row < 0)
        return false;
    docs_view->selectionModel()->select(docs_view->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void xDocListPane::RefreshEntry(int doc_id)
{
    DocListModel *model = docs_view->model();
    const int row = model->RowOf(doc_id);
    qint64 size = 0;
    QDateTime modified;
    try {
        if (row >= 0 && ReadEntryChange(ws_.db(), doc_id, &size, &modified))
            model->SetSizeAndModified(row, size, modified);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

void xDocListPane::SetViewStyle(int style)
{
    docs_view->SetViewStyle(DocListView::ViewStyle(style));
}

int xDocListPane::ViewStyle() const
{
    return docs_view->viewStyle();
}

void xDocListPane::SaveNotes(int doc_id, const QString &text)
{
    try {
        // A document that has gone meanwhile is skipped silently.
        SaveDocumentNotes(ws_.db(), doc_id, text);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

void xDocListPane::ClearNotes()
{
    const QSignalBlocker block(d_notes);
    d_notes->clear();
    d_notes->document()->setModified(false);
    notes_doc_id_ = 0;
}

void xDocListPane::Clear()
{
    FlagScope refill(refilling_list_);
    docs_view->model()->Clear();
    docs_view->SetIconSource(DataSourceType::Local, QString()); // no database: the work stops
    listed_folder_ = 0;
}

void xDocListPane::ListFolder(int folder_id)
{
    DocListModel *model = docs_view->model();

    // Notes changed for the selected document are kept before the list goes.
    if (ws_.db().IsOpen() && d_notes->document()->isModified() && notes_doc_id_ > 0)
        SaveNotes(notes_doc_id_, d_notes->toPlainText());
    ClearNotes();
    d_notes->setEnabled(false);

    listed_folder_ = folder_id;
    if (folder_id == 0 || !ws_.db().IsOpen()) {
        Clear();
        return;
    }
    docs_view->setEnabled(true);
    docs_view->SetIconSource(ws_.db().db_type(), ws_.db().Location());

    QVector<DocListEntry> entries;
    QString error;
    if (folder_id != kRootFolderId) {
        try {
            entries = DocListModel::EntriesFromRows(ListFolderDocuments(ws_.db(), folder_id));
        } catch (const xError &e) {
            error = e.message();
        }
    }
    {
        FlagScope refill(refilling_list_);
        model->SetEntries(std::move(entries));
        model->Sort(sort_column_);
    }
    if (!error.isEmpty())
        MsgBox::Error(Owner(), error);
    // Documents another program imported meanwhile (the command line, another window on the same server)
    // may be waiting for their icons.
    DrawNotedIcons();
}

void xDocListPane::docs_listSelectItem(int doc_id, bool selected)
{
    if (adding_document_ || !ws_.db().IsOpen())
        return;
    if (!selected) {
        emit CurrentDocumentChanged(0);
        if (d_notes->document()->isModified() && doc_id > 0)
            SaveNotes(doc_id, d_notes->toPlainText().trimmed());
        ClearNotes();
        return;
    }

    d_notes->setEnabled(true);
    if (ws_.busy() || refilling_list_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    actions_.SetStatusText(LangString(1009));
    emit CurrentDocumentChanged(doc_id);
    try {
        const QSignalBlocker block(d_notes);
        d_notes->setPlainText(ReadDocumentNotes(ws_.db(), doc_id).trimmed());
        d_notes->document()->setModified(false);
        notes_doc_id_ = doc_id;
    } catch (const xError &e) {
        QApplication::restoreOverrideCursor();
        actions_.SetStatusText(QString());
        MsgBox::Error(Owner(), e.message());
        return;
    }
    QApplication::restoreOverrideCursor();
    actions_.SetStatusText(QString());
}

void xDocListPane::docs_listEnter()
{
    d_notes->setEnabled(SelectedDocument() != 0);
    emit ListEntered();
}

void xDocListPane::CloseNotes()
{
    d_notesExit();
    ClearNotes();
    d_notes->setEnabled(false);
}

void xDocListPane::d_notesExit()
{
    // The notes shown belong to notes_doc_id_, whichever list selected it.
    if (!ws_.db().IsOpen() || !d_notes->document()->isModified() || notes_doc_id_ <= 0)
        return;
    try {
        SaveDocumentNotes(ws_.db(), notes_doc_id_, d_notes->toPlainText().trimmed());
        d_notes->document()->setModified(false);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

void xDocListPane::docs_listEdited(int row, const QString &text)
{
    adding_document_ = false;
    DocListModel *model = docs_view->model();
    if (row < 0 || row >= model->rowCount())
        return;
    try {
        RenameDocument(ws_.db(), model->Entry(row).doc_id, text);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        return;
    }
    model->SetName(row, text);
    model->Sort(sort_column_);
}

void xDocListPane::docs_listColumnClick(int column)
{
    DocListModel *model = docs_view->model();
    if (column < 0 || column >= DocListModel::ColumnCount)
        return;
    sort_column_ = column;
    for (int c = 0; c < DocListModel::ColumnCount; ++c) {
        QString caption = model->headerData(c, Qt::Horizontal).toString();
        if (caption.startsWith(u'+'))
            caption = caption.mid(2);
        if (c == column)
            caption = u"+ "_s + caption;
        model->setHeaderData(c, Qt::Horizontal, caption);
    }
    model->Sort(column);
}

void xDocListPane::copyrefClick()
{
    const int doc = SelectedDocument();
    if (!doc || !ws_.db().IsOpen() || !ws_.windows())
        return;
    try {
        const int folder =
            ChooseFolder(*ws_.windows()->dts_form, ws_.db(), actions_.SortbyName1->isChecked());
        if (folder > 0)
            CopyReference(ws_.db(), doc, folder); // shows up at the next listing of that folder
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

void xDocListPane::Copyreference1Click()
{
    if (SelectedDocument())
        copyrefClick();
}

void xDocListPane::DeleteSelectedDocument()
{
    const int doc = SelectedDocument();
    const int folder = listed_folder_;
    if (!doc || folder <= 0 || ws_.busy() || !ws_.db().IsOpen())
        return;
    const DocListModel *model = docs_view->model();
    QString text = LangString(1006);
    text.replace(u"%s"_s, model->Entry(model->RowOf(doc)).name);
    if (MsgBox::Question(Owner(), LangString(1005), text) != QMessageBox::Yes)
        return;
    try {
        DeleteDocument(ws_.db(), doc, folder, [this](const QString &name) {
            if (!ws_.windows())
                return xDocDeletion::Nothing;
            QString warning = LangString(1010);
            warning.replace(u"%s"_s, name);
            return ws_.windows()->del_warn->Ask(warning);
        });
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
    // Whatever was decided, the list shows the folder as it now is (a kept item comes back).
    emit DocumentDeleted();
}
