// Main window Tmain_form ("main_form"): folder tree, notes, document list, preview and search results,
// with the menus, toolbar and actions; its life cycle restores and records the layout in the settings.
#pragma once

#include "core/db/doc_database.h"
#include "core/store/doc_saver.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

class AppWindows;
class BusyScope;
class DocListView;
class QLabel;
class QMenu;
class QPrinter;
class QScrollArea;
class QSplitter;
class QTextEdit;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;
class xExternalEdit;
class xObjectView;
class xPdfView;
class xRegValues;

class Tmain_form : public QMainWindow
{
    Q_OBJECT
public:
    // Folder tree nodes carry the folder's f_id (-1 for the root node) and the index of their icon in the
    // folder image list (0 plain folder, 6 the root; other pairs mark password-protected folders).
    static constexpr int NodeIdRole = Qt::UserRole;
    static constexpr int NodeImageRole = Qt::UserRole + 1;

    // The settings must be loaded; the window saves them when it is destroyed. A silent window (hidden
    // run) restores no layout and never restores a selection.
    explicit Tmain_form(xRegValues &settings, bool silent = false, QWidget *parent = nullptr);
    ~Tmain_form() override;

    // Takes over the windows made at start-up and puts the data source dialog into the settings' state.
    void AdoptWindows(std::unique_ptr<AppWindows> windows);
    AppWindows *windows() const { return windows_.get(); }

    // --- State shared with the other subsystems -------------------------------------------------------
    xRegValues &reg_vals;
    bool db_busy = false;     // database being (re)opened, tree reloaded after an import, window closing
    bool starting_up = false; // the first activation is opening the database
    bool silent_mode = false; // questions and list updates suppressed (hidden run, batch work)
    QString db_caption;       // caption of the folder tree's root node
    bool use_compression = false;
    bool show_preview = true;

    // --- Database (main_form_db.cpp) ------------------------------------------------------------------
    // The open document database: its connection and the seven facades ds_cntrs ... ds_doc_types.
    xDocDatabase db;
    // Opens the database the settings name, replacing everything the previous opening built. Throws
    // xError; db_busy then stays set until the next successful opening.
    void OpenDatabase();
    void Pack1Click();
    void Information1Click();

    // --- Document store and Import (main_form_import.cpp) ---------------------------------------------
    // The open database's document store; none while no database is open. Declared after db, so it
    // goes first.
    std::unique_ptr<xOleDocSaver> doc_saver;
    // Makes the store for the database just opened (OpenDatabase calls it).
    void BuildDocumentStore();
    void ImportExecute();
    // Imports one file into the folder and returns its identifier; on failure closes busy (when given),
    // shows "Import Error" over owner (this window when none) and returns 0.
    int AddDocumentFromFile(const QString &path, const QString &notes, int folder_id,
                            BusyScope *busy = nullptr, QWidget *owner = nullptr);
    void ShowImportError(const QString &path, const QString &message, QWidget *owner = nullptr);

    // --- Commands ---------------------------------------------------------------------------------------
    void ButtonCaptions1Click();
    void DocumentPreview1Click();
    void LargeIcons1Click();
    void SmallIcons1Click();
    void List1Click();
    void Details1Click();
    void SpeedListButton1Click();
    void About1Click();
    void Printersetup1Click();
    void Exit1Click();
    void HelpContents(); // F1
    void Content1Click();
    void Index1Click();
    void SendEmail1Click();
    void ImportWizard1Click();

    // Applies a document list view (0 large icons, 1 small icons, 2 list, 3 details) with its check marks
    // and stores it in "ViewStyle"; any other value does nothing.
    void SetViewStyle(int style);
    // Document state: the commands that act on the current list's selected document.
    void SetDocumentCommandsEnabled(bool on);
    // Folder state: the commands that need a folder other than the root node.
    void UpdateFolderCommands();
    // Text of the status bar's panel.
    void SetStatusText(const QString &text);

    // --- Folder tree (main_form_tree.cpp) -------------------------------------------------------------
    bool creating_folder = false; // a new folder node waits for its row (the next edit inserts it)
    QString current_password;     // digest of the last folder password set or changed in this run
    // Fills TreeView1 from the database, under the root node.
    void LoadFolderTree();
    void NewFolderClick();
    bool TreeView1Editing(const QTreeWidgetItem *node) const;
    void TreeView1Edited(QTreeWidgetItem *node, const QString &text);
    void SortbyName1Click();
    void fold_menuPopup();
    // Deletes the folder's sub-tree with its documents after the question (none in silent_mode).
    bool DeleteFolderTree(int folder_id);
    // The folder branch of the delete command.
    void DeleteSelectedFolder();
    int CreateFolderRecord(int parent, const QString &name);
    void SetPassword1Click();
    void ChangePassword1Click();
    void RefreshFolderIcons();
    // The selected node's folder identifier (-1 the root), 0 without a selection.
    int SelectedFolder() const;

    // --- Document list (main_form_docs.cpp) ----------------------------------------------------------
    bool refilling_list = false;  // the list is being emptied or filled
    bool adding_document = false; // a creation path is storing a new document
    int sort_column = 0;
    int current_kind = 0;         // kind of the selected document (1 OLE, 2 image, 3 PDF)
    // Lists the selected folder's documents again.
    void TreeView1Change();
    void docs_listSelectItem(int doc_id, bool selected);
    void docs_listEnter();
    void docs_listEdited(int row, const QString &text);
    void docs_listColumnClick(int column);
    void d_notesExit();
    void copyrefClick();
    void Copyreference1Click();
    // The delete command: the selected folder when the tree has the focus, else the selected document.
    void DelbtnClick();
    void DeleteSelectedDocument();
    void PopupMenu2Popup();
    void UpdatePasteState();
    bool AskNewDocumentProperties(QString &name, QStringList &notes);
    // The selected document of the list, 0 without one.
    int SelectedDocument() const;

    // --- Preview, editing, export and printing (main_form_preview.cpp, main_form_edit.cpp) ---------------
    // Shows the document in the preview (loaded when the preview is on, else only its kind is read) and
    // returns its kind.
    int ShowPreview(int doc_id);
    void ClearPreview();
    void LayoutPreview();
    // Loads the selected document into the preview again after the preview was switched on.
    void ReloadPreviewAfterSwitch();
    void EditExecute();
    void ed_timerTimer();
    void ExportExecute();
    void SpeedButton8Click();
    void PropertiesExecute();
    QString SelectedDocumentCaption() const;
    // Selects the document in the list when it is listed; false otherwise.
    bool SelectDocumentById(int doc_id);
    xPdfView *pvx_ie = nullptr;
    xObjectView *PVX = nullptr;
    QTimer *ed_timer = nullptr;

    // --- Components, by their names ---------------------------------------------------------------------
    QToolBar *ToolBar1 = nullptr;
    QToolButton *NewFolder = nullptr, *SpeedButton2 = nullptr, *SpeedButton9 = nullptr,
                *SpeedButton6 = nullptr, *SpeedButton7 = nullptr, *Delbtn = nullptr, *SpeedButton4 = nullptr,
                *SpeedButton5 = nullptr, *SpeedButton1 = nullptr, *SpeedButton8 = nullptr,
                *SpeedButton3 = nullptr, *SpeedListButton1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;

    QSplitter *Splitter1 = nullptr, *Splitter2 = nullptr, *Splitter3 = nullptr, *Splitter4 = nullptr;
    QWidget *Panel2 = nullptr, *xPanel5 = nullptr, *notes_panel = nullptr;
    QWidget *Panel3 = nullptr, *xPanel4 = nullptr, *preview_panel = nullptr, *xPanel2 = nullptr;
    QWidget *xPanel3 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QTextEdit *d_notes = nullptr;
    DocListView *docs_view = nullptr; // holds docs_list (details) and its icon views
    QTreeView *docs_list = nullptr;
    QLabel *Label5 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QLabel *pvx_img = nullptr;
    QLabel *Label1 = nullptr; // title of the search results panel
    QTreeWidget *s_results = nullptr;
    QToolButton *Button1 = nullptr; // closes the search results

    // Actions (ActionList1).
    QAction *Export = nullptr, *Import = nullptr, *Paste = nullptr, *Create = nullptr, *Edit = nullptr,
            *Copy = nullptr, *Properties = nullptr, *Scan = nullptr;

    // Menu bar.
    QMenu *New1 = nullptr;
    QAction *Folder1 = nullptr, *Document1 = nullptr, *Importdocument1 = nullptr, *ImportWizard1 = nullptr,
            *Exportdocument1 = nullptr, *prp = nullptr, *Edit2 = nullptr, *Print1 = nullptr,
            *Printersetup1 = nullptr, *Scan1 = nullptr, *SelectSource1 = nullptr, *Exit1 = nullptr;
    QAction *Copydocument1 = nullptr, *Copyreference1 = nullptr, *Pastedocument1 = nullptr,
            *Delete2 = nullptr, *Search1 = nullptr, *Options1 = nullptr;
    QAction *Language1 = nullptr, *ButtonCaptions1 = nullptr, *LargeIcons2 = nullptr, *SmallIcons2 = nullptr,
            *List2 = nullptr, *Details2 = nullptr, *DocumentPreview1 = nullptr;
    QAction *Backup1 = nullptr, *Restore1 = nullptr, *CreateNew1 = nullptr, *Location1 = nullptr,
            *Pack1 = nullptr, *ConfigurationWizard1 = nullptr, *Information1 = nullptr;
    QAction *Content1 = nullptr, *Index1 = nullptr, *SendEmail1 = nullptr, *About1 = nullptr;

    // Popup menus.
    QMenu *fold_menu = nullptr, *PopupMenu1 = nullptr, *PopupMenu2 = nullptr, *f_docs = nullptr;
    QAction *New2 = nullptr, *Delete1 = nullptr, *SortbyName1 = nullptr, *SetPassword1 = nullptr,
            *ChangePassword1 = nullptr;
    QAction *LargeIcons1 = nullptr, *SmallIcons1 = nullptr, *List1 = nullptr, *Details1 = nullptr;
    QAction *NewDocument2 = nullptr, *PasteDocument2 = nullptr, *Import2 = nullptr, *EditDocument1 = nullptr,
            *copyref = nullptr, *Copy2 = nullptr, *dl = nullptr, *Export2 = nullptr, *Properties2 = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // main_form_layout.cpp
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildPanes();
    void BuildPopupMenus();

    // main_form_lifecycle.cpp
    void RestoreLayout();
    void FormActivate();
    void FirstActivation();
    void RestoreFolderSelection();
    void SyncDataSourceDialog();
    void RecordLayout();
    void OpenDatabaseAtFirstActivation(); // main_form_db.cpp

    // main_form_views.cpp
    void ApplyButtonCaptions(bool on);
    void ApplyPreview(bool on, int list_height);

    // main_form_commands.cpp: connects the folder tree, the document list and their commands.
    void ConnectFolderAndDocumentCommands();
    int notes_doc_id_ = 0; // document whose notes d_notes shows

    // main_form_preview.cpp, main_form_edit.cpp
    void ConnectPreviewAndEditCommands();
    void BuildPreviewViews();
    bool EnsureDocumentLoaded(int id);
    void PrintObject(int id);
    void PrintObjectThroughApplication(int id);
    void SetEditLock(bool locked);
    void EndEdit();
    std::shared_ptr<xExternalEdit> editing_;
    int edit_doc_id_ = 0;
    QString edit_caption_;
    QWidget *finish_bar_ = nullptr;

    QStringList import_filters_; // the import dialog's filters, read once per database
    std::unique_ptr<AppWindows> windows_;
    std::unique_ptr<QPrinter> printer_;
    bool activated_once_ = false;
};

// The height of the right pane's first part (the document list) and so on are splitter sizes: this sets the
// first pane of a two-pane splitter to size, giving the rest to the second.
void SetFirstPaneSize(QSplitter *splitter, int size);
int FirstPaneSize(const QSplitter *splitter);

// An image at its pixel size at the top left of the page; a PDF page after page. Throw xError.
void PrintImage(QPrinter &printer, const QImage &image, const QString &title);
void PrintPdf(QPrinter &printer, const QString &pdf_file, const QString &title);
