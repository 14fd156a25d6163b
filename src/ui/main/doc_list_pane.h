// The main window's document list pane ("xPanel4" with the four views of "docs_list") and the notes of
// the selected document ("xPanel1" with "d_notes"): listing a folder, selection, notes, renaming,
// sorting, views, references and deletion. It tells the window which document is selected.
#pragma once

#include "ui/docs/doc_batch.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class DocListView;
class QTextEdit;
class QTreeView;
class QWidget;
class xDocDatabase;
class xIconMaker;
class xMainActions;
class xWorkspace;

class xDocListPane : public QObject
{
    Q_OBJECT
public:
    xDocListPane(xWorkspace &workspace, xMainActions &actions, QWidget *parent_widget);
    ~xDocListPane() override;

    QWidget *xPanel4 = nullptr;       // caption "Documents" above the views
    DocListView *docs_view = nullptr; // holds docs_list (details) and its icon views
    QTreeView *docs_list = nullptr;
    QWidget *notes_panel = nullptr; // "xPanel1": caption "Document Notes" above d_notes
    QTextEdit *d_notes = nullptr;

    // Lists the folder's documents (none for the root, 0 or a closed database) after keeping the notes
    // typed for the selected document. Errors of the listing are shown.
    void ListFolder(int folder_id);
    // Empties the list (the database is about to change).
    void Clear();
    // The drawing of icons left for after an import (xIconMaker) works for this database from now on (and
    // starts with those still to be drawn; each listing looks for more), or stops (nullptr). A read-only
    // database gets none. Its connection must be let go before the database is closed or replaced.
    void AttachDatabase(xDocDatabase *db);
    // The document the preview and the notes show: the current item when it is selected, 0 otherwise;
    // its caption.
    int SelectedDocument() const;
    QString SelectedDocumentCaption() const;
    // Every selected document, in the order the list shows them, with its caption.
    QList<xBatchDoc> SelectedDocuments() const;
    int SelectionCount() const;
    // The folder listed (0: none, -1 the root).
    int ListedFolder() const { return listed_folder_; }
    // Shows the entry's new size and time of change after its content was written back.
    void RefreshEntry(int doc_id);
    // Selects the document when it is listed; false otherwise.
    bool SelectDocumentById(int doc_id);

    void SetViewStyle(int style);
    int ViewStyle() const;

    void docs_listSelectItem(int doc_id, bool selected);
    void docs_listEnter();
    void docs_listEdited(int row, const QString &text);
    void docs_listColumnClick(int column);
    void d_notesExit();
    // Keeps the notes typed for the document they show, then empties and disables them.
    void CloseNotes();
    // "Copy &reference to...": every selected document placed in the folder chosen.
    void copyrefClick();
    // The same for documents of any list.
    void CopyReferences(const QList<xBatchDoc> &docs);
    void Copyreference1Click();
    // Places the documents in the folder too, or (move) takes them out of the listed folder into it; one
    // transaction each, failures said at the end. Returns how many succeeded.
    int PlaceDocuments(const QList<xBatchDoc> &docs, int folder, bool move);
    // Deletes the selected documents after the question (one document: text 1006 and its several-folders
    // choice; several: one question for all and the several-folders choice asked once).
    void DeleteSelectedDocument();
    // The same for documents of any list: folder_of names the folder whose place a document loses when
    // only its reference there is to go. True when the question was answered yes.
    bool DeleteDocuments(const QList<xBatchDoc> &docs, const std::function<int(int doc_id)> &folder_of);

    // While a creation path stores a new document the list ignores selection changes.
    void SetAddingDocument(bool on) { adding_document_ = on; }
    bool AddingDocument() const { return adding_document_; }

signals:
    // The document shown changed: its identifier, or 0 when none is shown any more.
    void CurrentDocumentChanged(int doc_id);
    // The selection changed (how many documents are selected now).
    void SelectionChanged(int count);
    // The user clicked a document (one already selected too).
    void UserSelected();
    // A document of the listed folder was deleted (or only its entry there): the folder is listed again.
    void DocumentDeleted();
    // A double click on a document (the window edits it).
    void DocumentActivated();
    // The user came back to the list (it has the focus).
    void ListEntered();

private:
    QWidget *Owner() const;
    QModelIndex SelectedNameIndex() const;
    // The preview and the notes follow the current item while it is selected.
    void FollowCurrentItem();
    void SaveNotes(int doc_id, const QString &text);
    // Hands the documents noted for their icons to the icon maker (when one runs).
    void DrawNotedIcons();
    void ClearNotes();

    xWorkspace &ws_;
    xMainActions &actions_;
    int listed_folder_ = 0;
    int notes_doc_id_ = 0; // document whose notes d_notes shows
    int shown_doc_id_ = 0; // document the list last handed to the preview (SelectedDocument then)
    int sort_column_ = 0;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
    bool refilling_list_ = false;  // the list is being emptied or filled
    bool adding_document_ = false; // a creation path is storing a new document
    std::unique_ptr<xIconMaker> icon_maker_;
};
