// Main window Tmain_form ("main_form"): the menus, toolbar and status bar (xMainActions) around four panes:
// the folder tree, the document list with the notes, the preview, and the search results below them.
// The window builds and wires them, opens the database, and restores and records its layout; its
// handlers keep their component names and hand the work to the pane that owns it.
#pragma once

#include "ui/docs/doc_batch.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class AppWindows;
struct xBackupHost;
struct xConversionReport;
struct xDataSourceHost;
struct xImportEnv;
class xScanCommands;
class xSearchResultsPane;
class BusyScope;
class QSplitter;
class QTimer;
class xDocListPane;
class xFolderPane;
class xImportCommands;
class xMainActions;
class xNewDocCommands;
class xPreviewPane;
class xRegValues;
class xWorkspace;

class Tmain_form : public QMainWindow
{
    Q_OBJECT
public:
    // The settings must be loaded; the window saves them when it is destroyed. A silent window (hidden
    // run) restores no layout and never restores a selection.
    explicit Tmain_form(xRegValues &settings, bool silent = false, QWidget *parent = nullptr);
    ~Tmain_form() override;

    // Takes over the windows made at start-up and puts the data source dialog into the settings' state.
    void AdoptWindows(std::unique_ptr<AppWindows> windows);
    AppWindows *windows() const { return windows_.get(); }

    // What the window is made of.
    xWorkspace &workspace() const { return *ws_; }
    xMainActions &actions() const { return *actions_; }
    xFolderPane &folders() const { return *folders_; }
    xDocListPane &docs() const { return *docs_; }
    xPreviewPane &preview() const { return *preview_; }
    xImportCommands &importer() const { return *import_; }
    xNewDocCommands &newDocs() const { return *new_docs_; }

    // Opens the database the settings name, replacing everything the previous opening built. Throws
    // xError; the workspace then stays busy until the next successful opening.
    void OpenDatabase();
    void Pack1Click();
    void Information1Click();
    void Backup1Click();
    void Restore1Click();
    // Database menu "&Open...", "Create &New...", "Configuration &Wizard...".
    void Location1Click();
    void CreateNew1Click();
    void ConfigurationWizard1Click();
    // What the data source commands need of this window (the first-start wizard uses it too).
    xDataSourceHost DataSourceHost();

    // Lists the selected folder's documents again.
    void TreeView1Change();
    void LoadFolderTree();
    int SelectedFolder() const;
    bool SelectDocumentById(int doc_id);
    void SetStatusText(const QString &text);

    // The current list's selected document: the document list's, or the search results' while the user
    // works in them; its caption. With several selected, the one the preview shows (0 when none).
    int CurrentDocument() const;
    QString CurrentDocumentCaption() const;
    // Every document selected in the current list, in its order.
    QList<xBatchDoc> CurrentDocuments() const;

    // Document commands: Delete, Export, Copy, "Copy reference..." and Properties act on every selected
    // document of the current list; Edit and Print on the one selected.
    void EditExecute();
    void ExportExecute();
    void SpeedButton8Click();
    void PropertiesExecute();
    // The toolbar's and the Edit menu's Delete: the folder when the user's last selection was made in the
    // folder tree, otherwise the documents selected in the current list.
    void DelbtnClick();
    // The documents selected in the current list, after the question (the list's and the results' Delete).
    void DeleteCurrentDocuments();
    // Selects the document in that folder of the tree (the results' "Show in folder").
    void ShowInFolder(int doc_id, int folder_id);
    // The document commands as the current list's selection allows.
    void UpdateDocumentCommands();
    void PopupMenu2Popup();
    void UpdatePasteState();
    void UpdateFolderCommands();

    // Importing files into the selected folder (the command line's files too).
    void ImportExecute();
    int AddDocumentFromFile(const QString &path, const QString &notes, int folder_id,
                            BusyScope *busy = nullptr, QWidget *owner = nullptr);
    void ShowImportError(const QString &path, const QString &message, QWidget *owner = nullptr);
    void ImportWizard1Click();
    void CopyExecute();
    void PasteExecute();
    // "Copy &reference to..." (context menu) and "C&opy reference..." (Edit menu).
    void CopyReferenceExecute();
    // New documents: "&Document..." (and the toolbar's Document, the list's "&New document..."), the quick
    // documents' items, and "&Options...".
    void CreateExecute();
    void QuickDocumentClick(const QString &caption);
    void Options1Click();
    // Scanning: "Ac&quire..." (and the toolbar's Scan), "Select Source...", "Scan to PDF...".
    void Scan1Click();
    void SelectSource1Click();
    void ScanToPdf1Click();
    // "Search" (toolbar, Edit menu, Ctrl+F).
    void SpeedButton3Click();

    // Views and window commands.
    // Applies a document list view (0 large icons, 1 small icons, 2 list, 3 details) with its check marks
    // and stores it in "ViewStyle"; any other value does nothing.
    void SetViewStyle(int style);
    void SpeedListButton1Click();
    void ButtonCaptions1Click();
    void DocumentPreview1Click();
    void About1Click();
    void Exit1Click();
    void HelpContents(); // F1
    void Content1Click();
    void Index1Click();
    void SendEmail1Click();

    xSearchResultsPane &search() const { return *search_; }

    // Files that a later start of the program handed over (an empty list only asks for the window): the
    // window comes to the front and imports them as the start-up import does, into the folder it asks
    // for, once no dialog is open, no edit or database opening holds the window and the first activation
    // is done.
    void OpenHandedFiles(const QStringList &files);

    // The document list's height at a first start, above the preview.
    static constexpr int kFirstStartListHeight = 250;

    // Layout: the splitters between the panes.
    QSplitter *Splitter1 = nullptr, *Splitter2 = nullptr, *Splitter3 = nullptr, *Splitter4 = nullptr;
    QWidget *Panel2 = nullptr, *Panel3 = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildLayout();
    void ConnectCommands();
    void ConnectSearchResults();
    void RestoreLayout();
    void PlaceForFirstStart();
    void RecordLayout();
    void FormActivate();
    void FirstActivation();
    void OpenDatabaseAtFirstActivation();
    // Offers a database that lacks some of the default document types to add them (once per database).
    void OfferNewDocumentTypes();
    void SyncDataSourceDialog();
    void ApplyPreview(bool on, int list_height);
    void SetEditLock(bool locked);
    void ShowDocument(int doc_id);
    // What the backup and restore commands need of this window.
    xBackupHost BackupHost();
    // Converts the database of the Windows program in dir into a new database there, which OpenDatabase
    // then opens (and hands the converted documents to the background work of); false when it was not.
    bool ConvertWindowsDatabase(const QString &dir);
    // What the import wizard and the clipboard commands need.
    xImportEnv ImportEnv();
    // The background work on the open database (text extraction, recognition) holds connections of its
    // own: it stops before the database is replaced and starts again on the database that is open.
    void DetachBackgroundWork();
    void AttachBackgroundWork();
    // After a command created documents: the tree again when it made folders, the folder listed, the
    // last new document selected.
    void ShowCreated(const QList<int> &folders, const QList<int> &documents);

    std::unique_ptr<xWorkspace> ws_;
    std::unique_ptr<xMainActions> actions_;
    xFolderPane *folders_ = nullptr;
    xDocListPane *docs_ = nullptr;
    xPreviewPane *preview_ = nullptr;
    xImportCommands *import_ = nullptr;
    xNewDocCommands *new_docs_ = nullptr;
    xSearchResultsPane *search_ = nullptr;
    xScanCommands *scan_ = nullptr; // made when the start-up windows are adopted
    bool results_current_ = false;  // the search results are the current list
    bool delete_folder_ = true;     // the user's last selection was a folder: Delete takes the folder
    std::unique_ptr<AppWindows> windows_;
    bool activated_once_ = false;
    std::shared_ptr<xConversionReport> converted_; // documents converted, until their database is open
    QString converted_dir_;
    void ImportHandedFiles();
    QList<QStringList> handed_; // file lists handed over and not imported yet
    QTimer *handed_timer_ = nullptr;
};
