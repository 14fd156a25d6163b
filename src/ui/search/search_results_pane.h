// xSearchResultsPane: the search results panel at the bottom of the main window (xPanel3 with its title
// Label1, the close button Button1 "x" and the list s_results), the search run behind the dialog's "Ok"
// (texts extracted and pictures recognised first where needed, with progress and "Stop" in the status bar)
// and the background indexer of the open database.
#pragma once

#include "core/search/search.h"
#include "core/shell/background.h"
#include "ui/docs/doc_batch.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class xDocDatabase;
class xTextIndexer;

class xSearchResultsPane : public QWidget
{
    Q_OBJECT
public:
    explicit xSearchResultsPane(QWidget *parent = nullptr);
    ~xSearchResultsPane() override;

    QLabel *Label1 = nullptr;       // "  Search results", then "Search results  (keyword)"
    QToolButton *Button1 = nullptr; // "x", "Close Search Results"
    QTreeWidget *s_results = nullptr;

    // The database searched; call after every opening of the database (and with nullptr before it is
    // closed). Starts the background indexer of the database, which extracts the text of documents
    // whose content the store announces (AnnounceStoredContent).
    void AttachDatabase(xDocDatabase *db);
    // Where extraction before a search shows its progress and "Stop".
    void SetStatusBar(QStatusBar *status_bar);

    // The search of the dialog's "Ok": clears the results, then finds the documents (extracting the texts
    // the options need first, off the user-interface thread) and lists them, or hides the panel and says
    // text 1040. A search still running is stopped first. A search whose extraction was stopped says in the
    // title (or with text 1040) how many of its documents it searched.
    void RunSearch(const xSearchOptions &options);
    // The start of every search: clears the results and their icons, then SearchStarted().
    void BeginSearch();
    bool Searching() const { return search_.Valid(); }
    // Stops the extraction of a running search; it then searches what is there.
    void StopExtraction();

    // The result the preview and the notes show: the current one while it is selected, else the only one
    // selected; 0 without one.
    int SelectedDocument() const;
    QString SelectedDocumentCaption() const;
    // Every selected result, in the order the list shows them; how many.
    QList<xBatchDoc> SelectedDocuments() const;
    int SelectionCount() const;
    // The folders a result's document is placed in (ascending identifiers) and the one its "Folder" column
    // names first (0: none): where "Show in folder" goes and whose place a deletion of only the reference
    // takes away.
    QList<int> FoldersOf(int doc_id) const { return folders_.value(doc_id); }
    int FolderOf(int doc_id) const;
    // The results again after documents were deleted or moved: rows of documents gone are removed, the
    // others show their folders as they are now.
    void RefreshResults();
    // "Show in folder" for the result shown (the current one).
    void ShowInFolder();
    // "x": Label1 becomes text 1017, the panel hides and the results are cleared; then Closed().
    void Button1Click();

signals:
    void SearchStarted();
    void SearchFinished(int found);
    void ResultSelected(int doc_id); // s_resultsSelectItem: preview and notes follow it
    void ResultDeselected(int doc_id);
    void SelectionChanged(int count);
    // "Show in folder" (context menu, Alt with a double click): the window selects the document in it.
    void ShowInFolderRequested(int doc_id, int folder_id);
    // The Delete key in the results.
    void DeleteRequested();
    void ResultActivated(int doc_id); // s_resultsDblClick: the Edit command
    void Entered();                   // s_resultsEnter: s_results becomes the current list
    void Closed();                    // after "x": the main window clears the preview and the notes
    void ContextMenuRequested(const QPoint &global_pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Finish(const QList<int> &ids, const QString &error, const xSearchCoverage &coverage = {});
    void ClearResults();
    // The preview and the notes follow the current result while it is selected.
    void FollowCurrentItem();
    // The "Folder" column, tooltips and caption of the rows as the places of their documents say.
    void ShowFolders();
    void s_resultsColumnClick(int column);
    void ShowProgress(int done, int total);
    void HideProgress();

    xDocDatabase *db_ = nullptr;
    std::unique_ptr<xTextIndexer> indexer_;
    QPointer<QStatusBar> status_bar_;
    QProgressBar *progress_ = nullptr;
    QPushButton *stop_ = nullptr;
    xBackgroundTask search_; // the search running
    QString keyword_;
    QString partial_; // "stopped, N of M documents searched" after a stopped extraction, else empty
    int shown_doc_id_ = 0;
    QHash<int, QList<int>> folders_; // places of the listed documents
    QHash<int, QString> paths_;      // folder paths by identifier
    int sort_column_ = -1;           // -1: in the order the search found them
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};
