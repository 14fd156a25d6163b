// Main window Tmain_form: the handlers of its commands. Each hands the work to the pane that owns it; the
// window's own are the views, the help, About, Exit and the database's Pack and Information.
#include "ui/main/main_form.h"

#include "core/shell/lang.h"
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "ui/backup/backup_commands.h"
#include "ui/db/db_info_form.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/import/imp_wiz_form.h"
#include "ui/main/app_windows.h"
#include "ui/main/doc_list_pane.h"
#include "ui/main/folder_pane.h"
#include "ui/main/import_commands.h"
#include "ui/main/main_actions.h"
#include "ui/main/pane_widgets.h"
#include "ui/main/preview_pane.h"
#include "ui/main/workspace.h"
#include "ui/shell/about_form.h"
#include "ui/shell/help_links.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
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

void Tmain_form::TreeView1Change()
{
    preview_->ClearPreview();
    docs_->ListFolder(ws_->db().IsOpen() ? folders_->SelectedFolder() : 0);
    actions_->SetDocumentCommandsEnabled(false);
    UpdateFolderCommands();
}

void Tmain_form::ShowDocument(int doc_id)
{
    if (doc_id == 0) {
        preview_->ClearPreview();
        actions_->SetDocumentCommandsEnabled(false);
        return;
    }
    actions_->SetDocumentCommandsEnabled(true);
    try {
        preview_->ShowPreview(doc_id);
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}

void Tmain_form::UpdateFolderCommands()
{
    const bool on = folders_->FolderSelected();
    actions_->SetFolderCommandsEnabled(on);
    if (on)
        UpdatePasteState();
}

void Tmain_form::UpdatePasteState()
{
    bool can = false;
    if (folders_->FolderSelected()) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        if (data) {
            const QString group = u"application/x-qt-windows-mime;value=\"FileGroupDescriptor\""_s;
            const QString contents = u"application/x-qt-windows-mime;value=\"FileContents\""_s;
            can = data->hasImage() || (data->hasFormat(group) && data->hasFormat(contents)) ||
                  data->hasFormat(u"application/x-folioquell-object"_s);
        }
    }
    actions_->SetPasteEnabled(can);
}

void Tmain_form::PopupMenu2Popup()
{
    UpdatePasteState();
    const bool item = docs_->SelectedDocument() != 0;
    xMainActions &a = *actions_;
    for (QAction *c : {a.EditDocument1, a.Copy2, a.dl, a.Properties2, a.Export2, a.copyref})
        c->setEnabled(item);
    const bool folder = folders_->FolderSelected();
    a.NewDocument2->setEnabled(folder);
    a.Import2->setEnabled(folder);
    if (!folder)
        a.PasteDocument2->setEnabled(false);
}

void Tmain_form::DelbtnClick()
{
    if (folders_->TreeView1->hasFocus())
        folders_->DeleteSelectedFolder();
    else
        docs_->DeleteSelectedDocument();
}

// --- The selected document ---------------------------------------------------------------------------

void Tmain_form::EditExecute()
{
    preview_->EditExecute(docs_->SelectedDocument(), docs_->SelectedDocumentCaption());
}

void Tmain_form::ExportExecute()
{
    preview_->ExportExecute(docs_->SelectedDocument(), docs_->SelectedDocumentCaption());
}

void Tmain_form::SpeedButton8Click()
{
    preview_->Print(docs_->SelectedDocument(), u"PVX - "_s + docs_->SelectedDocumentCaption());
}

void Tmain_form::PropertiesExecute()
{
    preview_->PropertiesExecute(docs_->SelectedDocument());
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
    if (windows_)
        windows_->imp_wiz->exec();
    // What the wizard chose is imported by the import worker, which is connected here once it exists.
}

// --- Views -------------------------------------------------------------------------------------------

void Tmain_form::SetViewStyle(int style)
{
    if (style < DocListView::LargeIcons || style > DocListView::Details)
        return;
    docs_->SetViewStyle(style);
    actions_->CheckViewStyle(style);
    ws_->settings().Set(u"ViewStyle"_s, style);
}

void Tmain_form::SpeedListButton1Click()
{
    SetViewStyle((docs_->ViewStyle() + 1) % 4);
}

void Tmain_form::ButtonCaptions1Click()
{
    // The item has toggled its own check mark already.
    const bool on = actions_->ButtonCaptions1->isChecked();
    actions_->ApplyButtonCaptions(on);
    ws_->settings().Set(u"ButtonCaps"_s, on ? 1 : 0);
}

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
    ws_->settings().Set(u"show_preview"_s, on);
    ApplyPreview(on, 204);
    preview_->ReloadPreview(docs_->SelectedDocument());
}

// --- Database ----------------------------------------------------------------------------------------

void Tmain_form::Pack1Click()
{
    BusyScope busy(windows_ ? windows_->wait_f.get() : nullptr);
    if (ws_->settings().AsInteger(u"db_type"_s) == 1)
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
        h.wait_f = windows_->wait_f.get();
    }
    // Nothing of this window may hold the database while its file is replaced.
    h.close_database = [this] {
        ws_->SetBusy(true);
        preview_->ClearPreview();
        docs_->Clear();
        ws_->CloseDatabase();
    };
    h.reopen_database = [this] { OpenDatabase(); };
    h.forget_password = [this] { folders_->ForgetPassword(); };
    h.show_status = [this](const QString &text) { SetStatusText(text); };
    return h;
}

void Tmain_form::Backup1Click()
{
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
    QCoreApplication::exit(0);
}

namespace {

// The manual page, beside the program first, then in the program's data folders.
QString ManualPage(const char *page)
{
    const QString rel = QLatin1String(kManualFolder) + u'/' + QLatin1String(page);
    const QString beside = ProgramDir() + u'/' + rel;
    if (QFileInfo::exists(beside))
        return beside;
    return QStandardPaths::locate(QStandardPaths::AppDataLocation, rel);
}

void OpenManual(QWidget *parent, const char *page)
{
    QString path = ManualPage(page);
    if (path.isEmpty())
        path = ManualPage(kManualIndex);
    if (path.isEmpty()) {
        MsgBox::Warning(parent, u"Folioquell"_s,
                        u"The manual was not found (folder \"%1\" beside the program)."_s.arg(
                            QLatin1String(kManualFolder)));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

void Tmain_form::HelpContents()
{
    OpenManual(this, kManualIndex);
}

void Tmain_form::Content1Click()
{
    OpenManual(this, kManualOverview);
}

void Tmain_form::Index1Click()
{
    QDesktopServices::openUrl(QUrl(QLatin1String(kHomePageUrl)));
}

void Tmain_form::SendEmail1Click()
{
    QDesktopServices::openUrl(QUrl(u"mailto:"_s + QLatin1String(kSupportEmail)));
}
