// Main window Tmain_form: the document list - listing the selected folder, selection and notes,
// renaming, sorting, references, deletion and the enable states of the document commands.
#include "ui/main/main_form.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "ui/main/app_windows.h"
#include "ui/docs/del_warn_form.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/dts_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/shell/message_box.h"
#include "ui/docs/nd_props_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Clears a flag when the scope ends, also when an error leaves it.
struct FlagScope
{
    // Sets the flag when made; the destructor sets it to false, not to the value it had before.
    bool &flag;
    explicit FlagScope(bool &f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

} // namespace

int Tmain_form::SelectedDocument() const
{
    // Only the first selected row counts. Its id is read from DocIdRole, and 0 means nothing is
    // selected.
    const QModelIndexList rows = docs_view->selectionModel()->selectedRows(DocListModel::ColName);
    return rows.isEmpty() ? 0 : rows.first().data(DocListModel::DocIdRole).toInt();
}

void Tmain_form::TreeView1Change()
{
    DocListModel *model = docs_view->model();
    pvx_img->hide();

    // Notes changed for the selected document are kept before the list goes.
    if (db.IsOpen() && d_notes->document()->isModified() && notes_doc_id_ > 0) {
        try {
            SaveDocumentNotes(db, notes_doc_id_, d_notes->toPlainText());
        } catch (const xError &e) {
            MsgBox::Error(this, e.message());
        }
    }
    {
        // The blocker keeps clearing the notes from reaching their change handlers.
        const QSignalBlocker block(d_notes);
        d_notes->clear();
        d_notes->document()->setModified(false);
    }
    d_notes->setEnabled(false);
    notes_doc_id_ = 0;

    const QTreeWidgetItem *node = TreeView1->currentItem();
    // Without a tree node or an open database, the list is emptied under refilling_list so that
    // selection handlers skip it.
    if (!node || !db.IsOpen()) {
        FlagScope refill(refilling_list);
        model->Clear();
        SetDocumentCommandsEnabled(false);
        UpdateFolderCommands();
        return;
    }
    const int folder = FolderNodeId(node);
    SetPassword1->setEnabled(true);
    ChangePassword1->setEnabled(false);
    docs_view->setEnabled(true);

    QVector<DocListEntry> entries;
    QString error;
    // The root folder lists no documents; entries stays empty.
    if (folder != kRootFolderId) {
        try {
            // A listing error is kept and only shown after the list and commands are updated, so
            // the list is empty when the message appears.
            entries = DocListModel::EntriesFromRows(ListFolderDocuments(db, folder));
        } catch (const xError &e) {
            error = e.message();
        }
    }
    {
        // refilling_list is set while the rows go in and are sorted, so selection changes then
        // load no preview or notes.
        FlagScope refill(refilling_list);
        model->SetEntries(std::move(entries));
        model->Sort(sort_column);
    }
    SetDocumentCommandsEnabled(false);
    UpdateFolderCommands();
    if (!error.isEmpty())
        MsgBox::Error(this, error);
}

void Tmain_form::docs_listSelectItem(int doc_id, bool selected)
{
    // Selection changes are ignored while a document is being added or no database is open.
    if (adding_document || !db.IsOpen())
        return;
    if (!selected) {
        ClearPreview();
        SetDocumentCommandsEnabled(false);
        // Leaving a document saves its changed notes, trimmed, under that document's id.
        if (d_notes->document()->isModified() && doc_id > 0) {
            try {
                SaveDocumentNotes(db, doc_id, d_notes->toPlainText().trimmed());
            } catch (const xError &e) {
                MsgBox::Error(this, e.message());
            }
        }
        const QSignalBlocker block(d_notes);
        d_notes->clear();
        d_notes->document()->setModified(false);
        notes_doc_id_ = 0;
        return;
    }

    d_notes->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetStatusText(LangString(1009));
    // While the database is busy or the list is being refilled, only the cursor and status are
    // shown, and no preview or notes are loaded.
    if (!db_busy && !refilling_list) {
        try {
            SetDocumentCommandsEnabled(true);
            current_kind = ShowPreview(doc_id);
            const QSignalBlocker block(d_notes);
            d_notes->setPlainText(ReadDocumentNotes(db, doc_id).trimmed());
            d_notes->document()->setModified(false);
            notes_doc_id_ = doc_id;
        } catch (const xError &e) {
            // On an error the cursor and status are restored before the message box, and
            // notes_doc_id_ keeps its previous value.
            QApplication::restoreOverrideCursor();
            SetStatusText(QString());
            MsgBox::Error(this, e.message());
            return;
        }
    }
    QApplication::restoreOverrideCursor();
    SetStatusText(QString());
}

void Tmain_form::docs_listEnter()
{
    // The notes can only be edited while a document is selected.
    d_notes->setEnabled(SelectedDocument() != 0);
}

void Tmain_form::d_notesExit()
{
    if (!db.IsOpen() || !d_notes->document()->isModified() || notes_doc_id_ <= 0)
        return;
    // The notes are only saved while the selection is still the document they were read for.
    if (SelectedDocument() != notes_doc_id_)
        return;
    try {
        // A document that has gone meanwhile is skipped silently.
        SaveDocumentNotes(db, notes_doc_id_, d_notes->toPlainText().trimmed());
        d_notes->document()->setModified(false);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}

void Tmain_form::docs_listEdited(int row, const QString &text)
{
    // adding_document is cleared first, so later selection changes go through again, even when the
    // row is invalid.
    adding_document = false;
    DocListModel *model = docs_view->model();
    if (row < 0 || row >= model->rowCount())
        return;
    try {
        // The database is renamed first; the model only takes the new name and sorts again after
        // that succeeded.
        RenameDocument(db, model->Entry(row).doc_id, text);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
        return;
    }
    model->SetName(row, text);
    model->Sort(sort_column);
}

void Tmain_form::docs_listColumnClick(int column)
{
    DocListModel *model = docs_view->model();
    if (column < 0 || column >= DocListModel::ColumnCount)
        return;
    sort_column = column;
    for (int c = 0; c < DocListModel::ColumnCount; ++c) {
        QString caption = model->headerData(c, Qt::Horizontal).toString();
        // The two-character "+ " marker comes off every caption and goes onto the clicked one. For
        // example, "+ Name" becomes "Name" and a clicked "Date" becomes "+ Date".
        if (caption.startsWith(u'+'))
            caption = caption.mid(2);
        if (c == column)
            caption = u"+ "_s + caption;
        model->setHeaderData(c, Qt::Horizontal, caption);
    }
    model->Sort(column);
}

void Tmain_form::copyrefClick()
{
    const int doc = SelectedDocument();
    if (!doc || !db.IsOpen() || !windows())
        return;
    try {
        // The folder dialog's list is sorted by name when SortbyName1 is checked; a result above 0
        // is the chosen folder.
        const int folder = ChooseFolder(*windows()->dts_form, db, SortbyName1->isChecked());
        if (folder > 0)
            CopyReference(db, doc, folder); // shows up at the next listing of that folder
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}

void Tmain_form::Copyreference1Click()
{
    if (SelectedDocument())
        copyrefClick();
}

void Tmain_form::DelbtnClick()
{
    // Delete takes the folder only while the tree has the keyboard focus.
    if (TreeView1->hasFocus())
        DeleteSelectedFolder();
    else
        DeleteSelectedDocument();
}

void Tmain_form::DeleteSelectedDocument()
{
    const int doc = SelectedDocument();
    const int folder = SelectedFolder();
    // Nothing happens without a selected document, without a folder above 0, while the database is
    // busy or when it is closed.
    if (!doc || folder <= 0 || db_busy || !db.IsOpen())
        return;
    const DocListModel *model = docs_view->model();
    QString text = LangString(1006);
    // The question's "%s" is replaced by the document's name in the list.
    text.replace(u"%s"_s, model->Entry(model->RowOf(doc)).name);
    if (MsgBox::Question(this, LangString(1005), text) != QMessageBox::Yes)
        return;
    try {
        // DeleteDocument asks the callback with a name. The del_warn dialog answers, and without
        // the windows the answer is Nothing.
        DeleteDocument(db, doc, folder, [this](const QString &name) {
            if (!windows())
                return xDocDeletion::Nothing;
            QString warning = LangString(1010);
            warning.replace(u"%s"_s, name);
            return windows()->del_warn->Ask(warning);
        });
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
    // Whatever was decided, the list shows the folder as it now is (a kept item comes back).
    pvx_img->hide();
    TreeView1Change();
}

void Tmain_form::UpdatePasteState()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    bool can = false;
    // Nothing can be pasted into the root folder or with no folder selected.
    if (node && FolderNodeId(node) != kRootFolderId) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        if (data) {
            const QString group = u"application/x-qt-windows-mime;value=\"FileGroupDescriptor\""_s;
            const QString contents = u"application/x-qt-windows-mime;value=\"FileContents\""_s;
            // Pasting is offered for an image, for a pair of file descriptor and file contents
            // formats, or for the program's own object format.
            can = data->hasImage() || (data->hasFormat(group) && data->hasFormat(contents)) ||
                  data->hasFormat(u"application/x-folioquell-object"_s);
        }
    }
    Paste->setEnabled(can);
    PasteDocument2->setEnabled(can);
}

void Tmain_form::PopupMenu2Popup()
{
    UpdatePasteState();
    const bool item = SelectedDocument() != 0;
    for (QAction *a : {EditDocument1, Copy2, dl, Properties2, Export2, copyref})
        a->setEnabled(item);
    const QTreeWidgetItem *node = TreeView1->currentItem();
    const bool folder = node && FolderNodeId(node) != kRootFolderId;
    NewDocument2->setEnabled(folder);
    Import2->setEnabled(folder);
    if (!folder)
        PasteDocument2->setEnabled(false);
}

bool Tmain_form::AskNewDocumentProperties(QString &name, QStringList &notes)
{
    // Without the start-up windows no properties are asked and false is returned.
    if (!windows())
        return false;
    return ::AskNewDocumentProperties(*windows()->nd_props, name, notes);
}
