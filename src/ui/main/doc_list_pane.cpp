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
#include <QMouseEvent>
#include <QTextEdit>
#include <QTreeView>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Clears a flag when the scope ends, also when an error leaves it.
struct FlagScope
{
    // Held by reference, so the flag must outlive the scope object; construction sets it to true
    // and destruction sets it back to false, also during stack unwinding from a thrown error.
    bool &flag;
    explicit FlagScope(bool &f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

} // namespace

// Builds both panes and wires them together. The selection model drives FollowCurrentItem, which
// loads notes and tells the window which document to show. Each view's event hooks turn keys and
// clicks into the pane's commands.
xDocListPane::xDocListPane(xWorkspace &workspace, xMainActions &actions, QWidget *parent_widget)
    : QObject(parent_widget), ws_(workspace), actions_(actions)
{
    docs_view = new DocListView;
    // docs_list is the details (tree) view inside docs_view; the header sorting below works on it
    // alone.
    docs_list = docs_view->details();
    xPanel4 = CaptionedPane(parent_widget, u"xPanel4"_s, NewCaption(u"Label4"_s, u"Documents"_s), docs_view);

    d_notes = new QTextEdit;
    d_notes->setObjectName(u"d_notes"_s);
    // Plain text only, and disabled until a document is selected (docs_listSelectItem and
    // docs_listEnter turn it on).
    d_notes->setAcceptRichText(false);
    d_notes->setEnabled(false);
    notes_panel =
        CaptionedPane(parent_widget, u"xPanel1"_s, NewCaption(u"Label3"_s, u"Document Notes"_s), d_notes);

    DocListModel *model = docs_view->model();
    // Icons are read for the rows the views show, from the database open at that moment.
    model->SetIconReader([this](const QList<int> &ids) {
        // With no open database no icons are read, and an empty hash is handed back.
        return ws_.db().IsOpen() ? ReadDocumentIcons(ws_.db(), ids) : QHash<int, IconPair>();
    });
    connect(model, &DocListModel::NameEdited, this, &xDocListPane::docs_listEdited);
    // The preview and the notes follow the current item; the commands follow the whole selection.
    connect(docs_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The preview and notes are updated before the count goes out, so a receiver of
        // SelectionChanged already sees the new SelectedDocument.
        FollowCurrentItem();
        emit SelectionChanged(SelectionCount());
    });
    connect(docs_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &xDocListPane::FollowCurrentItem);
    docs_list->header()->setSectionsClickable(true);
    docs_list->header()->setSortIndicatorShown(true);
    // Starts with the pane's own column and order (column 0, ascending), so the indicator matches
    // the first Sort in ListFolder.
    docs_list->header()->setSortIndicator(sort_column_, sort_order_);
    connect(docs_list->header(), &QHeaderView::sectionClicked, this, &xDocListPane::docs_listColumnClick);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(docs_view->details()),
                                    static_cast<QAbstractItemView *>(docs_view->icons())}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            // Both views share one context menu from the actions, placed at the click in global
            // coordinates.
            actions_.PopupMenu2->popup(view->viewport()->mapToGlobal(pos));
        });
        connect(view, &QAbstractItemView::doubleClicked, this, &xDocListPane::DocumentActivated);
        // A click on a document, a selected one too, makes the documents what the window's Delete takes.
        new xEventHook(view->viewport(), [this, view](QEvent *e) {
            // Only a press on a row counts; a press on empty space emits nothing. Returning false
            // lets the view still handle the click as usual.
            if (e->type() == QEvent::MouseButtonPress &&
                view->indexAt(static_cast<QMouseEvent *>(e)->position().toPoint()).isValid())
                emit UserSelected();
            return false;
        });
        new xEventHook(view, [this](QEvent *e) {
            // The focus event is not consumed, so the view still takes the focus normally.
            if (e->type() == QEvent::FocusIn)
                docs_listEnter();
            // The list's own keys come before the window's shortcuts (Delete is also the Edit menu's).
            if (IsPlainKey(e, Qt::Key_Delete, QEvent::ShortcutOverride)) {
                // Accepting the ShortcutOverride stops the window's Delete shortcut from firing,
                // so the same key then arrives here as a KeyPress and reaches the branch below.
                e->accept();
                return true;
            }
            if (IsPlainKey(e, Qt::Key_Insert)) {
                actions_.Create->trigger();
                return true;
            }
            // Delete removes the selection through the question in DeleteDocuments.
            if (IsPlainKey(e, Qt::Key_Delete)) {
                DeleteSelectedDocument();
                return true;
            }
            // Enter opens the selected document, as a double click does (a name being edited has the key to
            // itself: its editor has the focus).
            if (IsPlainKey(e, Qt::Key_Return) || IsPlainKey(e, Qt::Key_Enter)) {
                // Needs exactly one selected row that gives a document id. The key is consumed
                // even when nothing opens, so the view's own Enter handling never runs.
                if (SelectionCount() == 1 && SelectedDocument())
                    emit DocumentActivated();
                return true;
            }
            return false;
        });
    }

    // Notes: saved when the editor loses the focus.
    new xEventHook(d_notes, [this](QEvent *e) {
        // Not consumed: the editor still loses the focus; the save happens on the way out.
        if (e->type() == QEvent::FocusOut)
            d_notesExit();
        return false;
    });
}

xDocListPane::~xDocListPane() = default;

void xDocListPane::AttachDatabase(xDocDatabase *db)
{
    // The old maker goes first, so a closed, missing or read-only database leaves none running.
    icon_maker_.reset();
    if (!db || !db->IsOpen() || db->IsReadOnly())
        return;
    icon_maker_ = std::make_unique<xIconMaker>(db->db_type(), db->Location());
    // Drawn on the worker's thread; the rows showing them read their icons again here.
    icon_maker_->SetListener([this](const QList<int> &ids) {
        // The listener runs on the worker's thread; queuing the call onto this object's thread
        // keeps the model from being touched there.
        QMetaObject::invokeMethod(
            this, [this, ids] { docs_view->model()->ForgetIcons(ids); }, Qt::QueuedConnection);
    });
    // Starts at once with the documents already noted as missing icons.
    DrawNotedIcons();
}

void xDocListPane::DrawNotedIcons()
{
    if (!icon_maker_)
        return;
    try {
        // Reads from the workspace's current database link, which AttachDatabase just used to
        // build the maker.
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

namespace {

// The selected rows, in order, from the selection's ranges (a selection of every row is one range).
QList<int> SelectedRows(const QItemSelectionModel *selection)
{
    // A row can show up in several ranges (for example, ranges over different columns of the same
    // rows). Sorting and tracking next drops the repeats: (5,7),(0,2),(6,9) sorted becomes
    // (0,2),(5,7),(6,9), which gives 0,1,2, then 5,6,7, then only 8,9.
    QList<std::pair<int, int>> spans;
    for (const QItemSelectionRange &r : selection->selection())
        spans.append({r.top(), r.bottom()});
    std::sort(spans.begin(), spans.end());
    QList<int> rows;
    int next = 0;
    for (const auto &[top, bottom] : spans) {
        for (int row = std::max(top, next); row <= bottom; ++row)
            rows.append(row);
        next = std::max(next, bottom + 1);
    }
    return rows;
}

} // namespace

QModelIndex xDocListPane::SelectedNameIndex() const
{
    const QItemSelectionModel *selection = docs_view->selectionModel();
    const QModelIndex current = selection->currentIndex();
    // The current index counts only when its whole row is selected; a current but unselected row
    // gives no document here.
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex()))
        return current.siblingAtColumn(DocListModel::ColName);
    // A document selected by the program may not be current: alone, it is the one shown.
    const QList<int> rows = SelectedRows(selection);
    // Several selected rows with none current give an invalid index, and so no single document.
    if (rows.size() == 1)
        return docs_view->model()->index(rows.first(), DocListModel::ColName);
    return {};
}

int xDocListPane::SelectedDocument() const
{
    const QModelIndex name = SelectedNameIndex();
    // 0 stands for "no document" across the pane: shown_doc_id_, notes_doc_id_ and the signals all
    // use it.
    return name.isValid() ? name.data(DocListModel::DocIdRole).toInt() : 0;
}

QString xDocListPane::SelectedDocumentCaption() const
{
    const QModelIndex name = SelectedNameIndex();
    return name.isValid() ? name.data(Qt::DisplayRole).toString() : QString();
}

QList<xBatchDoc> xDocListPane::SelectedDocuments() const
{
    const DocListModel *model = docs_view->model();
    QList<xBatchDoc> docs;
    for (int row : SelectedRows(docs_view->selectionModel()))
        if (row >= 0 && row < model->rowCount())
            docs.append({model->Entry(row).doc_id, model->Entry(row).name});
    return docs;
}

int xDocListPane::SelectionCount() const
{
    return int(SelectedRows(docs_view->selectionModel()).size());
}

void xDocListPane::FollowCurrentItem()
{
    // Compares with the document handed out last, so repeated selection signals for the same row
    // do nothing.
    const int now = SelectedDocument();
    if (now == shown_doc_id_)
        return;
    // The old document is deselected first, which saves its modified notes, before the new one
    // loads its notes into the same editor.
    const int before = std::exchange(shown_doc_id_, now);
    if (before)
        docs_listSelectItem(before, false);
    if (now)
        docs_listSelectItem(now, true);
}

bool xDocListPane::SelectDocumentById(int doc_id)
{
    const int row = docs_view->model()->RowOf(doc_id);
    if (row < 0)
        return false;
    // Makes the row current and selects it whole, which fires the selection signals and so
    // FollowCurrentItem.
    docs_view->selectionModel()->setCurrentIndex(
        docs_view->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void xDocListPane::RefreshEntry(int doc_id)
{
    DocListModel *model = docs_view->model();
    const int row = model->RowOf(doc_id);
    qint64 size = 0;
    QDateTime modified;
    try {
        // A document that is not listed (row -1) or whose entry reads as unchanged leaves the row
        // as it is.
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
    // The blocker keeps the clear from emitting change signals, and resetting the modified flag
    // stops d_notesExit and ListFolder from saving the empty text over the document's notes.
    const QSignalBlocker block(d_notes);
    d_notes->clear();
    d_notes->document()->setModified(false);
    notes_doc_id_ = 0;
}

void xDocListPane::Clear()
{
    // While the flag is set, docs_listSelectItem loads no notes for selection changes caused by
    // emptying the model.
    FlagScope refill(refilling_list_);
    shown_doc_id_ = 0;
    docs_view->model()->Clear();
    docs_view->SetIconSource(DataSourceType::Local, QString()); // no database: the work stops
    // Set last, so even a call from ListFolder leaves "no folder listed".
    listed_folder_ = 0;
}

void xDocListPane::ListFolder(int folder_id)
{
    DocListModel *model = docs_view->model();

    // Notes changed for the selected document are kept before the list goes.
    if (ws_.db().IsOpen() && d_notes->document()->isModified() && notes_doc_id_ > 0)
        SaveNotes(notes_doc_id_, d_notes->toPlainText());
    // Runs after the save above, which needed the editor's text and notes_doc_id_.
    ClearNotes();
    d_notes->setEnabled(false);

    listed_folder_ = folder_id;
    // Folder 0 or a closed database ends in Clear, which also resets listed_folder_ to 0 even
    // though it was just set.
    if (folder_id == 0 || !ws_.db().IsOpen()) {
        Clear();
        return;
    }
    docs_view->setEnabled(true);
    docs_view->SetIconSource(ws_.db().db_type(), ws_.db().Location());

    QVector<DocListEntry> entries;
    QString error;
    // The root folder lists no documents: entries stay empty and the model is simply emptied.
    if (folder_id != kRootFolderId) {
        try {
            entries = DocListModel::EntriesFromRows(ListFolderDocuments(ws_.db(), folder_id));
        } catch (const xError &e) {
            error = e.message();
        }
    }
    {
        // Replacing and sorting the entries can move the selection; the flag keeps those changes
        // from loading notes, and shown_doc_id_ 0 makes the next real selection count as new.
        FlagScope refill(refilling_list_);
        shown_doc_id_ = 0;
        model->SetEntries(std::move(entries));
        model->Sort(sort_column_, sort_order_);
    }
    // Shown only after the list has been emptied, so the message box does not stand over stale
    // rows.
    if (!error.isEmpty())
        MsgBox::Error(Owner(), error);
    // Documents another program imported meanwhile (the command line, another window on the same server)
    // may be waiting for their icons.
    DrawNotedIcons();
}

void xDocListPane::docs_listSelectItem(int doc_id, bool selected)
{
    // While a new document is being stored, or with no database, selection changes neither save
    // nor load notes.
    if (adding_document_ || !ws_.db().IsOpen())
        return;
    if (!selected) {
        emit CurrentDocumentChanged(0);
        // The text is trimmed before saving; a deselection with unmodified notes writes nothing.
        if (d_notes->document()->isModified() && doc_id > 0)
            SaveNotes(doc_id, d_notes->toPlainText().trimmed());
        ClearNotes();
        return;
    }

    d_notes->setEnabled(true);
    // When busy or refilling, the editor is enabled but keeps whatever text it has, and nothing is
    // read.
    if (ws_.busy() || refilling_list_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    actions_.SetStatusText(LangString(1009));
    emit CurrentDocumentChanged(doc_id);
    try {
        const QSignalBlocker block(d_notes);
        // The blocker keeps loading from counting as an edit; modified is then cleared, so the
        // text is saved only after the user changes it.
        d_notes->setPlainText(ReadDocumentNotes(ws_.db(), doc_id).trimmed());
        d_notes->document()->setModified(false);
        notes_doc_id_ = doc_id;
    } catch (const xError &e) {
        // The wait cursor and status text are restored on both the error path and the normal path,
        // so the override cursor is never left pushed.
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
    // The notes are editable on focus only when a single selected document is shown.
    d_notes->setEnabled(SelectedDocument() != 0);
    emit ListEntered();
}

void xDocListPane::CloseNotes()
{
    // Saves before clearing, because ClearNotes drops the modified flag and the document id.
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
        // Reset only after a successful write, so a failed save is tried again at the next focus
        // loss or list change.
        d_notes->document()->setModified(false);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
    }
}

void xDocListPane::docs_listEdited(int row, const QString &text)
{
    // An edit that ends ends any creation path's adding mode too, so the list follows selections
    // again.
    adding_document_ = false;
    DocListModel *model = docs_view->model();
    if (row < 0 || row >= model->rowCount())
        return;
    try {
        // The database is renamed first; on failure the row keeps its old name.
        RenameDocument(ws_.db(), model->Entry(row).doc_id, text);
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        return;
    }
    model->SetName(row, text);
    // Sorts again, because the new name can move the row under the current sort.
    model->Sort(sort_column_, sort_order_);
}

void xDocListPane::docs_listColumnClick(int column)
{
    DocListModel *model = docs_view->model();
    if (column < 0 || column >= DocListModel::ColumnCount)
        return;
    // A second click on the sort column reverses the order; another column sorts ascending.
    sort_order_ = column == sort_column_ && sort_order_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    sort_column_ = column;
    for (int c = 0; c < DocListModel::ColumnCount; ++c) {
        QString caption = model->headerData(c, Qt::Horizontal).toString();
        // Strips an earlier "+ " marker (two characters), so only the sort column carries it: "+
        // Name" becomes "Name" and the clicked "Size" becomes "+ Size".
        if (caption.startsWith(u'+'))
            caption = caption.mid(2);
        if (c == column)
            caption = u"+ "_s + caption;
        model->setHeaderData(c, Qt::Horizontal, caption);
    }
    docs_list->header()->setSortIndicator(sort_column_, sort_order_);
    model->Sort(sort_column_, sort_order_);
}

void xDocListPane::copyrefClick()
{
    CopyReferences(SelectedDocuments());
}

void xDocListPane::CopyReferences(const QList<xBatchDoc> &docs)
{
    // Needs documents, an open database and the shared windows, since the folder is chosen in the
    // dts_form dialog.
    if (docs.isEmpty() || !ws_.db().IsOpen() || !ws_.windows())
        return;
    int folder = 0;
    try {
        // The dialog lists folders sorted as the folder menu's Sort by Name check says.
        folder = ChooseFolder(*ws_.windows()->dts_form, ws_.db(), actions_.SortbyName1->isChecked());
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        return;
    }
    // 0 or less means the dialog chose no folder.
    if (folder > 0)
        PlaceDocuments(docs, folder, false); // they show up at the next listing of that folder
}

void xDocListPane::Copyreference1Click()
{
    // Guards the menu item: with nothing selected, no folder dialog opens.
    if (SelectionCount() > 0)
        copyrefClick();
}

int xDocListPane::PlaceDocuments(const QList<xBatchDoc> &docs, int folder, bool move)
{
    // Captured before the batch, so each move takes documents out of the folder listed when the
    // command began.
    const int from = listed_folder_;
    const xBatchResult r = RunDocumentBatch(
        Owner(), move ? u"Moving documents..."_s : u"Placing documents..."_s, move ? u"moved"_s : u"placed"_s,
        docs, [this, folder, from, move](const xBatchDoc &doc) {
            if (move)
                MoveReference(ws_.db(), doc.doc_id, from, folder);
            else
                CopyReference(ws_.db(), doc.doc_id, folder);
        });
    // No status line when nothing succeeded. For example, 3 documents with 2 done show the count
    // text, and 1 of 1 shows the quoted name.
    if (r.done > 0) {
        QString name;
        try {
            // When the name cannot be read it stays empty, and the status line still shows.
            name = FolderName(ws_.db(), folder);
        } catch (const xError &) {
            // the line names no folder then
        }
        const QString what =
            r.done == 1 && docs.size() == 1 ? u"\"%1\""_s.arg(docs.first().name) : DocumentCountText(r.done);
        actions_.SetStatusText(u"%1 %2 \"%3\""_s.arg(what, move ? u"moved to"_s : u"placed in"_s, name));
    }
    return r.done;
}

void xDocListPane::DeleteSelectedDocument()
{
    const QList<xBatchDoc> docs = SelectedDocuments();
    // Deleting needs a real listed folder: 0 (none) and -1 (the root) both return here.
    const int folder = listed_folder_;
    if (docs.isEmpty() || folder <= 0 || ws_.busy() || !ws_.db().IsOpen())
        return;
    // Whatever was decided, the list shows the folder as it now is (a kept item comes back).
    if (DeleteDocuments(docs, [folder](int) { return folder; }))
        emit DocumentDeleted();
}

bool xDocListPane::DeleteDocuments(const QList<xBatchDoc> &docs, const std::function<int(int)> &folder_of)
{
    if (docs.isEmpty() || ws_.busy() || !ws_.db().IsOpen())
        return false;
    const auto ask_several = [this](const QString &text) {
        // Without the windows there is no dialog to ask, and Nothing is the answer.
        return ws_.windows() ? ws_.windows()->del_warn->Ask(text) : xDocDeletion::Nothing;
    };
    if (docs.size() == 1) {
        const xBatchDoc &doc = docs.first();
        QString text = LangString(1006);
        text.replace(u"%s"_s, doc.name);
        // Any answer but Yes deletes nothing and returns false, so the caller does not list again.
        if (MsgBox::Question(Owner(), LangString(1005), text) != QMessageBox::Yes)
            return false;
        try {
            // DeleteDocument asks only when this document is also placed in another folder; text
            // 1010 names it.
            DeleteDocument(ws_.db(), doc.doc_id, folder_of(doc.doc_id), [&ask_several](const QString &name) {
                QString warning = LangString(1010);
                warning.replace(u"%s"_s, name);
                return ask_several(warning);
            });
        } catch (const xError &e) {
            MsgBox::Error(Owner(), e.message());
        }
        // True after Yes even when the deletion failed, so the list shows the folder as it now is.
        return true;
    }

    // One question for all of them, and one choice for those placed in several folders.
    if (MsgBox::Question(Owner(), LangString(1005),
                         u"Do you want to delete %1?"_s.arg(DocumentCountText(docs.size()))) !=
        QMessageBox::Yes)
        return false;
    // Used as-is when no selected document is in several folders.
    xDocDeletion several_choice = xDocDeletion::Everything;
    try {
        QList<int> ids;
        for (const xBatchDoc &d : docs)
            ids.append(d.doc_id);
        // One query for all ids, so the several-folders choice is asked at most once for the whole
        // batch.
        const QList<int> several = DocumentsInSeveralFolders(ws_.db(), ids);
        if (!several.isEmpty()) {
            QString warning;
            // With one such document its name goes into text 1010; with more, the warning gives
            // their count.
            if (several.size() == 1) {
                warning = LangString(1010);
                const auto named = std::find_if(docs.begin(), docs.end(), [&several](const xBatchDoc &d) {
                    return d.doc_id == several[0];
                });
                warning.replace(u"%s"_s, named->name);
            } else {
                warning = u"%1 of these documents have references from another folder"_s.arg(several.size());
            }
            several_choice = ask_several(warning);
            if (several_choice == xDocDeletion::Nothing)
                return true; // cancelled: nothing is deleted
        }
    } catch (const xError &e) {
        MsgBox::Error(Owner(), e.message());
        // An error here happens before any deletion; true still makes the caller list the folder
        // again.
        return true;
    }
    // Each document is deleted in its own batch step with the same choice.
    RunDocumentBatch(Owner(), u"Deleting documents..."_s, u"deleted"_s, docs,
                     [this, &folder_of, several_choice](const xBatchDoc &doc) {
                         DeleteDocument(ws_.db(), doc.doc_id, folder_of(doc.doc_id),
                                        [several_choice](const QString &) { return several_choice; });
                     });
    return true;
}
