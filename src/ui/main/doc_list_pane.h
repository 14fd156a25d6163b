// The main window's document list pane ("xPanel4" with the four views of "docs_list") and the notes of
// the selected document ("xPanel1" with "d_notes"): listing a folder, selection, notes, renaming,
// sorting, views, references and deletion. It tells the window which document is selected.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>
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
    // The selected document of the list, 0 without one; its caption.
    int SelectedDocument() const;
    QString SelectedDocumentCaption() const;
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
    void copyrefClick();
    void Copyreference1Click();
    void DeleteSelectedDocument();

    // While a creation path stores a new document the list ignores selection changes.
    void SetAddingDocument(bool on) { adding_document_ = on; }
    bool AddingDocument() const { return adding_document_; }

signals:
    // The selected document changed: its identifier, or 0 when none is selected any more.
    void CurrentDocumentChanged(int doc_id);
    // A document of the listed folder was deleted (or only its entry there): the folder is listed again.
    void DocumentDeleted();
    // A double click on a document (the window edits it).
    void DocumentActivated();
    // The user came back to the list (it has the focus).
    void ListEntered();

private:
    QWidget *Owner() const;
    QModelIndex SelectedNameIndex() const;
    void SaveNotes(int doc_id, const QString &text);
    // Hands the documents noted for their icons to the icon maker (when one runs).
    void DrawNotedIcons();
    void ClearNotes();

    xWorkspace &ws_;
    xMainActions &actions_;
    int listed_folder_ = 0;
    int notes_doc_id_ = 0; // document whose notes d_notes shows
    int sort_column_ = 0;
    bool refilling_list_ = false;  // the list is being emptied or filled
    bool adding_document_ = false; // a creation path is storing a new document
    std::unique_ptr<xIconMaker> icon_maker_;
};
