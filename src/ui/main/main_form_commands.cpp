// Main window Tmain_form: the handlers of its commands. Each hands the work to the pane that owns it; the
// window's own are the views, the help, About, Exit and the database's Pack and Information.
#include "ui/main/main_form.h"

#include "core/db/doc_database.h"
#include "core/db/kinds.h"
#include "core/migrate/windows_db.h"
#include "core/shell/lang.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "ui/backup/backup_commands.h"
#include "ui/db/data_source_commands.h"
#include "ui/db/db_info_form.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/import/imp_wiz_form.h"
#include "ui/import/import_commands.h"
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
#include "ui/shell/about_form.h"
#include "ui/shell/help_links.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

using namespace Qt::StringLiterals;

// --- Folders and the list ----------------------------------------------------------------------------

void Tmain_form::LoadFolderTree()
{
    // The folder pane rebuilds the tree and is handed the caption of the workspace's database for
    // it.
    folders_->LoadFolderTree(ws_->db().db_caption());
}

int Tmain_form::SelectedFolder() const
{
    return folders_->SelectedFolder();
}

bool Tmain_form::SelectDocumentById(int doc_id)
{
    return docs_->SelectDocumentById(doc_id);
}

void Tmain_form::SetStatusText(const QString &text)
{
    actions_->SetStatusText(text);
}

// The preview is cleared first so it never shows a document of the folder being left. The new
// listing starts with no selection, so the document commands go off until a document is selected.
// The folder commands then follow the tree's selection.
void Tmain_form::TreeView1Change()
{
    preview_->ClearPreview();
    // With no open database, folder 0 is listed, whatever node the tree has selected.
    docs_->ListFolder(ws_->db().IsOpen() ? folders_->SelectedFolder() : 0);
    actions_->SetDocumentCommandsEnabled(false);
    UpdateFolderCommands();
}

// A doc_id of 0 means no document: the preview is emptied and the commands follow the selection.
void Tmain_form::ShowDocument(int doc_id)
{
    if (doc_id == 0) {
        preview_->ClearPreview();
        UpdateDocumentCommands();
        return;
    }
    // The commands are updated before the preview is shown, so a preview error, reported in a box,
    // still leaves them matching the selection.
    UpdateDocumentCommands();
    try {
        preview_->ShowPreview(doc_id);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}

void Tmain_form::UpdateDocumentCommands()
{
    // The count comes from whichever list is current, as results_current_ says.
    const int count = results_current_ ? search_->SelectionCount() : docs_->SelectionCount();
    // The second flag needs exactly one selected document with a non-zero id. For example, 2
    // selected gives (true, false) and 0 selected gives (false, false).
    actions_->SetDocumentCommandsEnabled(count > 0, count == 1 && CurrentDocument() != 0);
}

void Tmain_form::UpdateFolderCommands()
{
    const bool on = folders_->FolderSelected();
    actions_->SetFolderCommandsEnabled(on);
    // The paste state is only worked out again while a folder is selected.
    if (on)
        UpdatePasteState();
}

void Tmain_form::UpdatePasteState()
{
    // Paste needs a selected folder, a document store and UpdatePasteCommand's answer. The &&
    // stops early, so ImportEnv and UpdatePasteCommand are only reached when the first two hold.
    actions_->SetPasteEnabled(folders_->FolderSelected() && ws_->store() && UpdatePasteCommand(ImportEnv()));
}

// The context menu's items are worked out again each time it opens, from the current list's
// selection.
void Tmain_form::PopupMenu2Popup()
{
    UpdatePasteState();
    const QList<xBatchDoc> selected = CurrentDocuments();
    const bool item = !selected.isEmpty();
    const bool single = selected.size() == 1 && CurrentDocument() != 0;
    xMainActions &a = *actions_;
    for (QAction *c : {a.Copy2, a.dl, a.Properties2, a.Export2, a.copyref})
        c->setEnabled(item);
    a.EditDocument1->setEnabled(single);
    // "Show in folder" only makes sense for a hit in the search results, and only for a single
    // one.
    a.ShowInFolder1->setEnabled(results_current_ && single);
    const bool folder = folders_->FolderSelected();
    a.NewDocument2->setEnabled(folder);
    a.Import2->setEnabled(folder);
    // Without a folder, Paste is forced off. With one, it keeps the state UpdatePasteState gave
    // it.
    if (!folder)
        a.PasteDocument2->setEnabled(false);
}

void Tmain_form::DelbtnClick()
{
    // What the user selected last is what is deleted; the question names it.
    if (delete_folder_)
        folders_->DeleteSelectedFolder();
    else
        DeleteCurrentDocuments();
}

// In the document list, the list pane deletes its own selection. In the results, the documents are
// deleted with a callback that gives each hit's folder.
void Tmain_form::DeleteCurrentDocuments()
{
    if (!results_current_) {
        docs_->DeleteSelectedDocument();
        return;
    }
    // A hit loses only its place in the folder its "Folder" column names first, when that is chosen.
    const QList<xBatchDoc> docs = search_->SelectedDocuments();
    // A false answer ends here, leaving the results, the preview and the listed folder as they
    // were.
    if (!docs_->DeleteDocuments(docs, [this](int doc_id) { return search_->FolderOf(doc_id); }))
        return;
    // The results are refreshed and the preview emptied, since the previewed document may be gone.
    search_->RefreshResults();
    preview_->ClearPreview();
    // The listed folder may have held some of them.
    docs_->ListFolder(ws_->db().IsOpen() ? folders_->SelectedFolder() : 0);
    UpdateDocumentCommands();
}

void Tmain_form::ShowInFolder(int doc_id, int folder_id)
{
    // A folder that is not in the tree ends the command with nothing changed.
    QTreeWidgetItem *node = FindFolderNode(folders_->TreeView1, folder_id);
    if (!node)
        return;
    // The tree lists the folder; the document is then the list's selection, and the list the current one.
    folders_->TreeView1->scrollToItem(node);
    folders_->TreeView1->setCurrentItem(node);
    // When the tree did not end on that folder, the document is not looked for.
    if (folders_->SelectedFolder() != folder_id)
        return;
    // From here the document list is the current list, so the commands and Delete follow its
    // selection.
    results_current_ = false;
    docs_->SelectDocumentById(doc_id);
    docs_->docs_view->currentView()->setFocus();
}

// --- The selected document ---------------------------------------------------------------------------

int Tmain_form::CurrentDocument() const
{
    return results_current_ ? search_->SelectedDocument() : docs_->SelectedDocument();
}

QString Tmain_form::CurrentDocumentCaption() const
{
    return results_current_ ? search_->SelectedDocumentCaption() : docs_->SelectedDocumentCaption();
}

QList<xBatchDoc> Tmain_form::CurrentDocuments() const
{
    return results_current_ ? search_->SelectedDocuments() : docs_->SelectedDocuments();
}

// The current document may be 0 when nothing is selected; the preview pane gets it as it is.
void Tmain_form::EditExecute()
{
    preview_->EditExecute(CurrentDocument(), CurrentDocumentCaption());
}

// With more than one selected, the batch export runs. With one or none, the single export runs
// with CurrentDocument, which is 0 when none is selected. For example, 3 selected hits go to
// ExportDocuments.
void Tmain_form::ExportExecute()
{
    const QList<xBatchDoc> docs = CurrentDocuments();
    if (docs.size() > 1)
        preview_->ExportDocuments(docs);
    else
        preview_->ExportExecute(CurrentDocument(), CurrentDocumentCaption());
}

void Tmain_form::SpeedButton8Click()
{
    preview_->Print(CurrentDocument(), CurrentDocumentCaption());
}

// As with Export: several documents get the selection's properties, and one or none get the single
// document's.
void Tmain_form::PropertiesExecute()
{
    const QList<xBatchDoc> docs = CurrentDocuments();
    if (docs.size() > 1)
        preview_->ShowSelectionProperties(docs);
    else
        preview_->PropertiesExecute(CurrentDocument());
}

void Tmain_form::CopyExecute()
{
    // Nothing is copied while the workspace is busy or has no document store.
    if (ws_->busy() || !ws_->store())
        return;
    const QList<xBatchDoc> docs = CurrentDocuments();
    bool copied = false;
    if (docs.size() > 1)
        copied = CopyDocuments(ImportEnv(), docs);
    else if (const int id = CurrentDocument(); id > 0)
        copied = CopyDocument(ImportEnv(), id);
    // Paste is only re-checked when something reached the clipboard.
    if (copied)
        UpdatePasteState();
}

void Tmain_form::CopyReferenceExecute()
{
    // The references are made by the document list pane, also for documents selected in the search
    // results.
    docs_->CopyReferences(CurrentDocuments());
}

void Tmain_form::PasteExecute()
{
    if (ws_->busy() || !ws_->store())
        return;
    // The clipboard's contents go into the selected folder; ShowCreated then shows what the paste
    // made.
    const xImportOutcome out = PasteDocuments(ImportEnv(), folders_->SelectedFolder());
    ShowCreated(out.folders, out.documents);
}

// Gathers what the import and clipboard commands need from the workspace and settings into one
// value.
xImportEnv Tmain_form::ImportEnv()
{
    xImportEnv env;
    env.owner = this;
    env.db = &ws_->db();
    env.doc_saver = ws_->store();
    env.use_compression = ws_->use_compression();
    env.sort_folders = ws_->settings().AsBoolean(u"sort_folders"_s);
    // Before the start-up windows are adopted, wait_f and nd_props keep their defaults in the
    // value.
    if (windows_) {
        env.wait_f = windows_->wait_f.get();
        env.nd_props = windows_->nd_props.get();
    }
    return env;
}

void Tmain_form::ShowCreated(const QList<int> &folders, const QList<int> &documents)
{
    if (!folders.isEmpty()) {
        // The tree is built again; the folder the user was in stays selected.
        const int selected = folders_->SelectedFolder();
        ws_->SetBusy(true);
        LoadFolderTree();
        ws_->SetBusy(false);
        folders_->RestoreSelection(selected);
    }
    // When nothing was made, the listing is left alone.
    if (folders.isEmpty() && documents.isEmpty())
        return;
    // The selected folder is listed again, then the last new document is selected. For example,
    // documents {12, 15} select 15.
    TreeView1Change();
    if (!documents.isEmpty())
        docs_->SelectDocumentById(documents.last());
}

// --- New documents and options -----------------------------------------------------------------------

void Tmain_form::CreateExecute()
{
    // An id above 0 means a document was made; otherwise the list stays as it is.
    if (const int id = new_docs_->CreateExecute(folders_->SelectedFolder()); id > 0)
        ShowCreated({}, {id});
}

void Tmain_form::QuickDocumentClick(const QString &caption)
{
    if (const int id = new_docs_->QuickDocumentClick(caption, folders_->SelectedFolder()); id > 0)
        ShowCreated({}, {id});
}

void Tmain_form::Options1Click()
{
    // The recognition settings are read before and after the options dialog, so recognition is
    // only restarted when they changed.
    xRegValues &settings = ws_->settings();
    const auto recognition = [&settings] {
        return std::pair(settings.AsBoolean(u"ocr_images"_s), settings.AsString(u"ocr_langs"_s));
    };
    const auto recognition_before = recognition();
    // A false answer leaves every setting as it was, so nothing is applied.
    if (!new_docs_->Options1Click(preview_->ShowsPreview()))
        return;
    const bool on = settings.AsBoolean(u"show_preview"_s);
    preview_->SetShowPreview(on);
    // When the preview is on, the list gets 104 pixels above it.
    ApplyPreview(on, 104);
    preview_->ReloadPreview(CurrentDocument());
    // The background recognition follows its settings from now on.
    if (recognition() != recognition_before)
        ws_->StartRecognition();
}

// --- Scanning ----------------------------------------------------------------------------------------

void Tmain_form::Scan1Click()
{
    // Before the start-up windows are adopted there is no scan_, the id is 0 and nothing is shown.
    if (const int id = scan_ ? scan_->Scan1Click(folders_->SelectedFolder()) : 0; id > 0)
        ShowCreated({}, {id});
}

void Tmain_form::SelectSource1Click()
{
    if (scan_)
        scan_->SelectSource1Click();
}

void Tmain_form::ScanToPdf1Click()
{
    if (const int id = scan_ ? scan_->ScanToPdfClick(folders_->SelectedFolder()) : 0; id > 0)
        ShowCreated({}, {id});
}

// --- Search ------------------------------------------------------------------------------------------

void Tmain_form::SpeedButton3Click()
{
    // The search dialog only opens with the start-up windows present and a database open.
    if (windows_ && ws_->db().IsOpen())
        MsgBox::Exec(windows_->search_form.get());
}

// --- Importing ---------------------------------------------------------------------------------------

void Tmain_form::ImportExecute()
{
    import_->ImportExecute(folders_->SelectedFolder());
}

int Tmain_form::AddDocumentFromFile(const QString &path, const QString &notes, int folder_id, BusyScope *busy,
                                    QWidget *owner)
{
    return import_->AddDocumentFromFile(path, notes, folder_id, busy, owner);
}

void Tmain_form::ShowImportError(const QString &path, const QString &message, QWidget *owner)
{
    import_->ShowImportError(path, message, owner);
}

void Tmain_form::ImportWizard1Click()
{
    // The preview and the notes are cleared first, since the import changes what is listed.
    preview_->ClearPreview();
    actions_->SetDocumentCommandsEnabled(false);
    docs_->d_notes->clear();
    // Without the windows or a store, the command ends after the clearing, so the list is left
    // without preview or notes.
    if (!windows_ || !ws_->store())
        return;
    const xImportOutcome out = RunImportWizard(*windows_->imp_wiz, ImportEnv());
    ShowCreated(out.folders, out.documents);
}

// --- Views -------------------------------------------------------------------------------------------

void Tmain_form::SetViewStyle(int style)
{
    // Values outside LargeIcons..Details are ignored, so nothing is stored for them.
    if (style < DocListView::LargeIcons || style > DocListView::Details)
        return;
    docs_->SetViewStyle(style);
    actions_->CheckViewStyle(style);
    ws_->settings().Set(u"ViewStyle"_s, style);
}

void Tmain_form::SpeedListButton1Click()
{
    // Steps through the four views in turn. For example, Details (3) gives (3 + 1) % 4 = 0, the
    // large icons.
    SetViewStyle((docs_->ViewStyle() + 1) % 4);
}

void Tmain_form::ButtonCaptions1Click()
{
    // The item has toggled its own check mark already.
    const bool on = actions_->ButtonCaptions1->isChecked();
    actions_->ApplyButtonCaptions(on);
    // The setting is stored as 1 or 0.
    ws_->settings().Set(u"ButtonCaps"_s, on ? 1 : 0);
}

// list_height only takes effect when the preview is shown. Options passes 104 and the menu's
// toggle passes 204.
void Tmain_form::ApplyPreview(bool on, int list_height)
{
    actions_->DocumentPreview1->setChecked(on);
    // Hiding the preview's pane hides the splitter bar above it too, and the list fills the right pane.
    preview_->preview_panel->setVisible(on);
    preview_->Label5->setVisible(on);
    preview_->xPanel2->setVisible(on);
    if (on)
        SetFirstPaneSize(Splitter2, list_height);
}

void Tmain_form::DocumentPreview1Click()
{
    const bool on = actions_->DocumentPreview1->isChecked();
    preview_->SetShowPreview(on);
    // The check mark's state is stored in "show_preview" before the view follows it.
    ws_->settings().Set(u"show_preview"_s, on);
    ApplyPreview(on, 204);
    preview_->ReloadPreview(CurrentDocument());
}

// --- Database ----------------------------------------------------------------------------------------

void Tmain_form::Pack1Click()
{
    // The wait window is shown while the scope lasts, when the windows exist.
    BusyScope busy(windows_ ? windows_->wait_f.get() : nullptr);
    // Only a local data source is packed; any other type only shows the wait window.
    if (ReadDataSourceType(ws_->settings()) == DataSourceType::Local)
        ws_->db().Pack();
}

xBackupHost Tmain_form::BackupHost()
{
    xBackupHost h;
    h.window = this;
    h.reg_vals = &ws_->settings();
    if (windows_) {
        h.bup_create = windows_->bup_create.get();
        h.bup_rest = windows_->bup_rest.get();
    }
    // Nothing of this window may hold the database while its file is replaced.
    h.close_database = [this] {
        DetachBackgroundWork();
        ws_->SetBusy(true);
        preview_->ClearPreview();
        docs_->Clear();
        ws_->CloseDatabase();
    };
    // OpenDatabase may throw xError; the workspace then stays busy, as the header states.
    h.reopen_database = [this] { OpenDatabase(); };
    h.forget_password = [this] { folders_->ForgetPassword(); };
    return h;
}

xDataSourceHost Tmain_form::DataSourceHost()
{
    // Gathers the settings, the database, the opener, this window and the converter for the data
    // source commands.
    return xDataSourceHost{ws_->settings(), ws_->db(), [this] { OpenDatabase(); }, this,
                           [this](const QString &dir) { return ConvertWindowsDatabase(dir); }};
}

bool Tmain_form::ConvertWindowsDatabase(const QString &dir)
{
    if (!windows_)
        return false;
    // The new database is made in the folder, which nothing has open: the open database stays as it is
    // until the folder's is opened.
    xBackupHost host = BackupHost();
    // Without these steps, the conversion neither closes nor reopens the database that is open.
    host.close_database = nullptr;
    host.reopen_database = nullptr;
    xDbSettings target;
    target.db_type = DataSourceType::Local;
    target.db_path = dir;
    auto report = std::make_shared<xConversionReport>();
    // A failed or cancelled conversion keeps no report.
    if (!RunConvertWindowsDatabase(host, dir, target, report.get()))
        return false;
    // The report and its folder are kept until OpenDatabase opens that folder's database.
    converted_ = report;
    converted_dir_ = dir;
    return true;
}

void Tmain_form::Location1Click()
{
    if (!windows_)
        return;
    // The background work is stopped around the dialog, since the dialog may replace the database.
    DetachBackgroundWork();
    RunOpenDataSource(*windows_->db_types, DataSourceHost());
    // It only starts again when a database is open afterwards.
    AttachBackgroundWork();
}

void Tmain_form::CreateNew1Click()
{
    if (!windows_)
        return;
    DetachBackgroundWork();
    RunCreateNewDataSource(*windows_->db_types, DataSourceHost());
    AttachBackgroundWork();
}

void Tmain_form::ConfigurationWizard1Click()
{
    if (!windows_)
        return;
    DetachBackgroundWork();
    RunConfigurationWizard(*windows_->db_wiz_frm, DataSourceHost());
    AttachBackgroundWork();
}

void Tmain_form::DetachBackgroundWork()
{
    // Passing null lets the search results and the document list drop their hold on the database.
    search_->AttachDatabase(nullptr);
    docs_->AttachDatabase(nullptr);
    ws_->StopRecognition();
}

void Tmain_form::AttachBackgroundWork()
{
    // With no open database the background work stays stopped.
    if (!ws_->db().IsOpen())
        return;
    search_->AttachDatabase(&ws_->db());
    docs_->AttachDatabase(&ws_->db());
    ws_->StartRecognition();
}

void Tmain_form::Backup1Click()
{
    // Backup and restore need the start-up windows; without them the commands do nothing.
    if (windows_)
        RunCreateBackup(BackupHost());
}

void Tmain_form::Restore1Click()
{
    if (windows_)
        RunRestoreBackup(BackupHost());
}

void Tmain_form::Information1Click()
{
    // The dialog needs an open database and the start-up windows.
    if (!ws_->db().IsOpen() || !windows_)
        return;
    Tdb_info *dialog = windows_->db_info.get();
    dialog->SetInfo(ws_->db().Information());
    dialog->exec();
}

// --- Window, help ------------------------------------------------------------------------------------

void Tmain_form::About1Click()
{
    if (windows_)
        windows_->About->exec();
}

void Tmain_form::Exit1Click()
{
    // Ends the run without the close steps (nothing of the layout is recorded); the settings are still
    // saved when the window is destroyed.
    ws_->SetBusy(true);
    // Ends the application's event loop with exit code 0.
    QCoreApplication::exit(0);
}

namespace {

void OpenManual(QWidget *parent, const char *page)
{
    // FindManualPage gives an empty path when the page is not found, and the user is told which
    // folder it was looked for in.
    const QString path = FindManualPage(QLatin1String(page));
    if (path.isEmpty()) {
        MsgBox::Warning(
            parent, u"Folioquell"_s,
            u"The manual was not found (folder \"%1\" beside the program or in its data folder)."_s.arg(
                QLatin1String(kManualFolder)));
        return;
    }
    // Without a browser the desktop cannot show it; the user is told where the manual is instead.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        MsgBox::Warning(
            parent, u"Folioquell"_s,
            u"No web browser could be started to show the manual. Open this file in one:\n%1"_s.arg(
                QDir::toNativeSeparators(path)));
}

} // namespace

void Tmain_form::HelpContents()
{
    // F1 and "Contents" open the same index page.
    OpenManual(this, kManualIndex);
}

void Tmain_form::Content1Click()
{
    OpenManual(this, kManualIndex);
}

void Tmain_form::Index1Click()
{
    // The Index item opens the home page address, not a page of the manual.
    QDesktopServices::openUrl(QUrl(QLatin1String(kHomePageUrl)));
}

void Tmain_form::SendEmail1Click()
{
    // Opens the desktop's mail program with the support address.
    QDesktopServices::openUrl(QUrl(u"mailto:"_s + QLatin1String(kSupportEmail)));
}
