// Main window Tmain_form: construction of the commands and the panes, their places in the splitters, the
// wiring between them, and the window's events.
#include "ui/main/main_form.h"

#include "core/shell/reg_vals.h"
#include "ui/docs/cust_nd_form.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/main/app_windows.h"
#include "ui/main/doc_list_pane.h"
#include "ui/main/folder_pane.h"
#include "ui/main/import_commands.h"
#include "ui/main/main_actions.h"
#include "ui/main/new_doc_commands.h"
#include "ui/main/pane_widgets.h"
#include "ui/main/preview_pane.h"
#include "ui/main/workspace.h"
#include "ui/scan/scan_commands.h"
#include "ui/search/search_form.h"
#include "ui/search/search_results_pane.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/message_box.h"
#include "ui/shell/theme_icons.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The order of the steps matters: the panes take references to the workspace and the actions, so
// both exist first, the layout places the panes once they exist, and the signals are wired only
// after every pane and command object is built.
Tmain_form::Tmain_form(xRegValues &settings, bool silent, QWidget *parent)
    : QMainWindow(parent), ws_(std::make_unique<xWorkspace>(settings, silent))
{
    setObjectName(u"main_form"_s);
    setWindowTitle(u"Folioquell"_s);
    setMinimumSize(320, 240); // a stored size too small to use is widened to this by the window system layer

    // Built before any pane, since each pane and command object is given a reference to it.
    actions_ = std::make_unique<xMainActions>(this);
    folders_ = new xFolderPane(*ws_, *actions_, this);
    docs_ = new xDocListPane(*ws_, *actions_, this);
    preview_ = new xPreviewPane(*ws_, *actions_, this);
    // The import and new-document commands hold a reference to the document list pane, so docs_
    // must already be built.
    import_ = new xImportCommands(*ws_, *actions_, *docs_, this);
    new_docs_ = new xNewDocCommands(*ws_, *actions_, *docs_, this);
    // Created without a parent; Splitter4->addWidget in BuildLayout reparents it to the window's
    // widget tree.
    search_ = new xSearchResultsPane;
    BuildLayout();
    ConnectCommands();
    // Runs after BuildLayout, once the splitters it could resize are in place.
    RestoreLayout();
    ApplyLanguage(this);
}

Tmain_form::~Tmain_form()
{
    // An edit still running (Exit ends the run without the close steps) lets go of the store while it is
    // there; its working file stays for the next start.
    preview_->ForgetEdit();
    // Background work is detached before the icon reader is cleared and the dialogs are destroyed
    // below.
    DetachBackgroundWork();
    // The list reads icons through the workspace, which is gone before the widgets close.
    docs_->docs_view->model()->SetIconReader({});
    // The dialogs go first: none of them may outlive the window whose state it reads.
    windows_.reset();
    // Drops the workspace's pointer to the dialogs, which AdoptWindows set, now that they are
    // gone.
    ws_->SetWindows(nullptr);
    // Settings are written as the last step, after everything above that could still change them.
    ws_->settings().SaveOrWarn();
}

// Takes ownership of the dialogs and hands the workspace a pointer to them, then wires the search
// and note dialogs to help and builds the scanning commands around callbacks into this window.
void Tmain_form::AdoptWindows(std::unique_ptr<AppWindows> windows)
{
    windows_ = std::move(windows);
    ws_->SetWindows(windows_.get());
    SyncDataSourceDialog();
    windows_->search_form->SetContext(&ws_->db(), windows_->dts_form.get(), search_, &ws_->settings());
    connect(windows_->search_form.get(), &Tsearch_form::HelpRequested, this, &Tmain_form::HelpContents);
    connect(windows_->cust_nd.get(), &Tcust_nd::HelpRequested, this, &Tmain_form::HelpContents);
    xScanHost host;
    // Scanning counts as possible only while the workspace is not busy and a store is open.
    host.has_store = [this] { return !ws_->busy() && ws_->store() != nullptr; };
    host.target = [this] { return ws_->Target(); };
    host.set_adding = [this](bool on) { docs_->SetAddingDocument(on); };
    host.set_status = [this](const QString &text) { SetStatusText(text); };
    // Any earlier scanning commands are deleted, so a second call replaces them rather than adding
    // a second set.
    delete scan_;
    scan_ = new xScanCommands(this, *windows_->nd_props, std::move(host));
}

// Splitter4 stacks Splitter3 above the search results; Splitter3 puts the left panel (folders over
// notes) beside the right panel (documents over preview).
void Tmain_form::BuildLayout()
{
    // Left: folders above notes.
    Panel2 = new QWidget;
    Panel2->setObjectName(u"Panel2"_s);
    Splitter1 = NewSplitter(u"Splitter1"_s, Qt::Vertical, Panel2);
    auto *left_layout = new QVBoxLayout(Panel2);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(Splitter1);
    Splitter1->addWidget(folders_->xPanel5);
    Splitter1->addWidget(docs_->notes_panel);
    // On resize the folder pane keeps its height and the notes take any extra space.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    // Right: documents above the preview.
    Panel3 = new QWidget;
    Panel3->setObjectName(u"Panel3"_s);
    Splitter2 = NewSplitter(u"Splitter2"_s, Qt::Vertical, Panel3);
    auto *right_layout = new QVBoxLayout(Panel3);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(Splitter2);
    Splitter2->addWidget(docs_->xPanel4);
    Splitter2->addWidget(preview_->preview_panel);
    // The document list keeps its height and the preview grows.
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);

    Splitter4 = NewSplitter(u"Splitter4"_s, Qt::Vertical, this);
    Splitter3 = NewSplitter(u"Splitter3"_s, Qt::Horizontal, Splitter4);
    Splitter3->addWidget(Panel2);
    Splitter3->addWidget(Panel3);
    Splitter3->setStretchFactor(0, 0);
    Splitter3->setStretchFactor(1, 1);
    // Qt shares the splitter's real width in the 200:440 ratio, so a 960-pixel splitter gives
    // about 300 to the left panel and 660 to the right.
    Splitter3->setSizes({200, 440});

    // Bottom: search results, hidden until a search finds something.
    Splitter4->addWidget(Splitter3);
    Splitter4->addWidget(search_);
    // Extra height goes to the panes; the results row keeps its size.
    Splitter4->setStretchFactor(0, 1);
    Splitter4->setStretchFactor(1, 0);
    search_->hide(); // its splitter bar hides with it
    search_->SetStatusBar(actions_->StatusBar1);

    // The "Finish editing" bar sits below the panes, where nothing moves it (in the status bar, hints
    // shown there pushed it around under the mouse).
    auto *central = new QWidget(this);
    auto *central_layout = new QVBoxLayout(central);
    central_layout->setContentsMargins(0, 0, 0, 0);
    central_layout->setSpacing(0);
    // Stretch 1 lets the splitters take all spare height while the finish bar keeps only what it
    // needs.
    central_layout->addWidget(Splitter4, 1);
    central_layout->addWidget(preview_->finish_bar);
    setCentralWidget(central);
}

void Tmain_form::ConnectCommands()
{
    xMainActions &a = *actions_;

    // Panes to the window.
    connect(folders_, &xFolderPane::FolderChanged, this, &Tmain_form::TreeView1Change);
    // Deleting a folder takes the same path as choosing another one, so the list and commands
    // refresh.
    connect(folders_, &xFolderPane::FolderDeleted, this, &Tmain_form::TreeView1Change);
    connect(docs_, &xDocListPane::CurrentDocumentChanged, this, &Tmain_form::ShowDocument);
    connect(docs_, &xDocListPane::SelectionChanged, this, [this](int count) {
        // The documents are what a Delete of the toolbar or the Edit menu takes from now on.
        if (count > 0)
            delete_folder_ = false;
        UpdateDocumentCommands();
    });
    // The pane the user picked from last decides what Delete removes: the folder or the documents.
    connect(folders_, &xFolderPane::UserSelected, this, [this] { delete_folder_ = true; });
    connect(docs_, &xDocListPane::UserSelected, this, [this] { delete_folder_ = false; });
    connect(docs_, &xDocListPane::DocumentDeleted, this, &Tmain_form::TreeView1Change);
    connect(docs_, &xDocListPane::DocumentActivated, this, &Tmain_form::EditExecute);
    connect(preview_, &xPreviewPane::EditLockChanged, this, &Tmain_form::SetEditLock);
    // The entry is refreshed only when the edit wrote the document; the preview reloads only if
    // that document is still the current one.
    connect(preview_, &xPreviewPane::EditEnded, this, [this](int doc_id, bool written) {
        if (written)
            docs_->RefreshEntry(doc_id);
        if (CurrentDocument() == doc_id)
            preview_->ReloadPreview(doc_id);
    });
    connect(import_, &xImportCommands::DocumentsAdded, this, &Tmain_form::TreeView1Change);

    ConnectSearchResults();

    // Commands that span the panes.
    connect(a.Delbtn, &QToolButton::clicked, this, &Tmain_form::DelbtnClick);
    connect(a.Delete2, &QAction::triggered, this, &Tmain_form::DelbtnClick);
    connect(a.dl, &QAction::triggered, this, &Tmain_form::DeleteCurrentDocuments);
    // The menu bar and the popup share one handler; the loops below pair the toolbar and popup
    // actions the same way.
    for (QAction *ref : {a.copyref, a.Copyreference1})
        connect(ref, &QAction::triggered, this, &Tmain_form::CopyReferenceExecute);
    connect(a.ShowInFolder1, &QAction::triggered, search_, &xSearchResultsPane::ShowInFolder);
    // Runs each time before the popup opens, so its entries can be set for the moment.
    connect(a.PopupMenu2, &QMenu::aboutToShow, this, &Tmain_form::PopupMenu2Popup);
    for (QAction *edit : {a.Edit, a.EditDocument1})
        connect(edit, &QAction::triggered, this, &Tmain_form::EditExecute);
    for (QAction *exp : {a.Export, a.Export2})
        connect(exp, &QAction::triggered, this, &Tmain_form::ExportExecute);
    for (QAction *prop : {a.Properties, a.Properties2})
        connect(prop, &QAction::triggered, this, &Tmain_form::PropertiesExecute);
    connect(a.Print1, &QAction::triggered, this, &Tmain_form::SpeedButton8Click);
    connect(a.SpeedButton8, &QToolButton::clicked, this, &Tmain_form::SpeedButton8Click);
    for (QAction *imp : {a.Import, a.Import2})
        connect(imp, &QAction::triggered, this, &Tmain_form::ImportExecute);
    connect(a.ImportWizard1, &QAction::triggered, this, &Tmain_form::ImportWizard1Click);
    connect(a.Copy, &QAction::triggered, this, &Tmain_form::CopyExecute);
    connect(a.Paste, &QAction::triggered, this, &Tmain_form::PasteExecute);
    connect(a.PasteDocument2, &QAction::triggered, this, &Tmain_form::PasteExecute);
    // Paste is rechecked whenever the system clipboard changes, not only when the folder changes.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &Tmain_form::UpdatePasteState);
    connect(a.Scan, &QAction::triggered, this, &Tmain_form::Scan1Click);
    connect(a.Scan1, &QAction::triggered, this, &Tmain_form::Scan1Click);
    connect(a.SelectSource1, &QAction::triggered, this, &Tmain_form::SelectSource1Click);
    connect(a.ScanToPdf1, &QAction::triggered, this, &Tmain_form::ScanToPdf1Click);
    connect(a.SpeedButton3, &QToolButton::clicked, this, &Tmain_form::SpeedButton3Click);
    connect(a.Search1, &QAction::triggered, this, &Tmain_form::SpeedButton3Click);
    for (QAction *create : {a.Create, a.NewDocument2})
        connect(create, &QAction::triggered, this, &Tmain_form::CreateExecute);
    connect(a.SpeedButton2, &QToolButton::clicked, this, &Tmain_form::CreateExecute);
    connect(new_docs_, &xNewDocCommands::QuickDocumentTriggered, this, &Tmain_form::QuickDocumentClick);
    connect(a.Options1, &QAction::triggered, this, &Tmain_form::Options1Click);

    // Views and window commands.
    for (QAction *view : {a.LargeIcons1, a.LargeIcons2})
        connect(view, &QAction::triggered, this, [this] { SetViewStyle(DocListView::LargeIcons); });
    for (QAction *view : {a.SmallIcons1, a.SmallIcons2})
        connect(view, &QAction::triggered, this, [this] { SetViewStyle(DocListView::SmallIcons); });
    for (QAction *view : {a.List1, a.List2})
        connect(view, &QAction::triggered, this, [this] { SetViewStyle(DocListView::List); });
    for (QAction *view : {a.Details1, a.Details2})
        connect(view, &QAction::triggered, this, [this] { SetViewStyle(DocListView::Details); });
    connect(a.SpeedListButton1, &QToolButton::clicked, this, &Tmain_form::SpeedListButton1Click);
    connect(a.ButtonCaptions1, &QAction::triggered, this, &Tmain_form::ButtonCaptions1Click);
    connect(a.DocumentPreview1, &QAction::triggered, this, &Tmain_form::DocumentPreview1Click);
    connect(a.Pack1, &QAction::triggered, this, &Tmain_form::Pack1Click);
    connect(a.Backup1, &QAction::triggered, this, &Tmain_form::Backup1Click);
    connect(a.Restore1, &QAction::triggered, this, &Tmain_form::Restore1Click);
    connect(a.Location1, &QAction::triggered, this, &Tmain_form::Location1Click);
    connect(a.CreateNew1, &QAction::triggered, this, &Tmain_form::CreateNew1Click);
    connect(a.ConfigurationWizard1, &QAction::triggered, this, &Tmain_form::ConfigurationWizard1Click);
    connect(a.Information1, &QAction::triggered, this, &Tmain_form::Information1Click);
    connect(a.Printersetup1, &QAction::triggered, preview_, &xPreviewPane::Printersetup1Click);
    connect(a.Exit1, &QAction::triggered, this, &Tmain_form::Exit1Click);
    connect(a.Content1, &QAction::triggered, this, &Tmain_form::Content1Click);
    connect(a.Index1, &QAction::triggered, this, &Tmain_form::Index1Click);
    connect(a.SendEmail1, &QAction::triggered, this, &Tmain_form::SendEmail1Click);
    connect(a.About1, &QAction::triggered, this, &Tmain_form::About1Click);
    connect(a.HelpKey, &QAction::triggered, this, &Tmain_form::HelpContents);
}

// results_current_ records which list the document commands act on: true while the search results
// are in use, false once the user is back in the document list.
void Tmain_form::ConnectSearchResults()
{
    // The results are a second list of documents: selecting one previews it and shows its notes, and
    // while the user works in them the document commands act on their selection.
    connect(search_, &xSearchResultsPane::SearchStarted, this, [this] {
        // The list's selection is cleared so it is not taken as the current documents while the
        // results are in use.
        docs_->docs_view->selectionModel()->clearSelection();
        results_current_ = true;
    });
    connect(search_, &xSearchResultsPane::ResultSelected, this, [this](int doc_id) {
        results_current_ = true;
        docs_->docs_listSelectItem(doc_id, true);
    });
    connect(search_, &xSearchResultsPane::ResultDeselected, this,
            [this](int doc_id) { docs_->docs_listSelectItem(doc_id, false); });
    connect(search_, &xSearchResultsPane::SelectionChanged, this, [this](int count) {
        // An empty selection leaves the flags unchanged; the commands are still updated so they
        // switch off.
        if (count > 0) {
            results_current_ = true;
            delete_folder_ = false;
        }
        UpdateDocumentCommands();
    });
    connect(search_, &xSearchResultsPane::DeleteRequested, this, [this] {
        results_current_ = true;
        DeleteCurrentDocuments();
    });
    connect(search_, &xSearchResultsPane::ShowInFolderRequested, this, &Tmain_form::ShowInFolder);
    // Only the first entry after the document list was current re-selects the result's selected
    // document; later entries change nothing.
    connect(search_, &xSearchResultsPane::Entered, this, [this] {
        if (results_current_)
            return;
        results_current_ = true;
        // A zero id counts as no selection.
        if (const int id = search_->SelectedDocument())
            docs_->docs_listSelectItem(id, true);
    });
    connect(search_, &xSearchResultsPane::ResultActivated, this, [this] {
        results_current_ = true;
        EditExecute();
    });
    // Closing the results leaves no current document: preview and notes are emptied and the
    // document commands switched off.
    connect(search_, &xSearchResultsPane::Closed, this, [this] {
        results_current_ = false;
        preview_->ClearPreview();
        docs_->CloseNotes();
        actions_->SetDocumentCommandsEnabled(false);
    });
    connect(search_, &xSearchResultsPane::ContextMenuRequested, this, [this](const QPoint &pos) {
        results_current_ = true;
        // Show in folder is made visible for this popup only; when the menu hides, a zero-delay
        // timer hides it again after the menu has finished closing.
        actions_->ShowInFolder1->setVisible(true);
        actions_->PopupMenu2->popup(pos);
    });
    // The list's menu has no "Show in folder".
    connect(actions_->PopupMenu2, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { actions_->ShowInFolder1->setVisible(false); }); });
    // Back in the document list, its selection is the current one again.
    connect(docs_, &xDocListPane::ListEntered, this, [this] {
        // Entering the list when it is already current does nothing.
        if (!results_current_)
            return;
        results_current_ = false;
        if (const int id = docs_->SelectedDocument())
            docs_->docs_listSelectItem(id, true);
        else
            ShowDocument(0);
        UpdateDocumentCommands();
    });
}

// Every event still goes on to QMainWindow, so these checks only add work to the normal handling.
bool Tmain_form::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    // The desktop switched between light and dark: the built-in icons follow.
    if (e->type() == QEvent::ApplicationPaletteChange)
        InstallIconFallbacks();
    return QMainWindow::event(e);
}

void Tmain_form::showEvent(QShowEvent *e)
{
    // The language is applied again on each show, as well as at construction.
    ApplyLanguage(this);
    QMainWindow::showEvent(e);
    // Without a window manager (a bare X server, a kiosk session) the window may never be activated;
    // the first activation's work must still happen once the window is up.
    if (!activated_once_)
        QTimer::singleShot(0, this, [this] {
            if (!activated_once_)
                FormActivate();
        });
}

// Everything around an edit is disabled except the finish bar, which is not in the list, so the
// edit can still be ended; Panel2 covers both the folders and the notes.
void Tmain_form::SetEditLock(bool locked)
{
    actions_->SetLocked(locked);
    docs_->notes_panel->setEnabled(!locked);
    preview_->preview_panel->setEnabled(!locked);
    preview_->ScrollBox1->setEnabled(!locked);
    docs_->xPanel4->setEnabled(!locked);
    Panel2->setEnabled(!locked);
}
