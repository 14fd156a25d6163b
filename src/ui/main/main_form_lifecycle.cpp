// Main window Tmain_form: what creation restores from the settings, what the first activation does,
// opening the database, and what closing records (layout, selection, data source kind).
#include "ui/main/main_form.h"

#include "core/db/connection.h"
#include "core/db/doc_database.h"
#include "core/db/doc_typs_table.h"
#include "core/db/kinds.h"
#include "core/db/pvx_dataset.h"
#include "core/db/schema.h"
#include "core/migrate/windows_db.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"
#include "ui/backup/backup_commands.h"
#include "ui/db/db_crushed_form.h"
#include "ui/db/db_types_form.h"
#include "ui/docs/doc_list_view.h"
#include "ui/main/app_windows.h"
#include "ui/main/doc_list_pane.h"
#include "ui/main/folder_pane.h"
#include "ui/main/main_actions.h"
#include "ui/main/new_doc_commands.h"
#include "ui/main/pane_widgets.h"
#include "ui/main/preview_pane.h"
#include "ui/main/startup.h"
#include "ui/main/workspace.h"
#include "ui/preview/image_view.h"
#include "ui/search/search_form.h"
#include "ui/search/search_results_pane.h"
#include "ui/shell/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

void Tmain_form::RestoreLayout()
{
    xRegValues &reg_vals = ws_->settings();
    ws_->SetUseCompression(reg_vals.AsBoolean(u"use_compression"_s));
    preview_->SetShowPreview(reg_vals.AsBoolean(u"show_preview"_s));
    ApplyPreview(preview_->ShowsPreview(), 104);

    if (!ws_->silent()) {
        setWindowState(Qt::WindowNoState);
        const int win_left = reg_vals.AsInteger(u"win_left"_s);
        const int win_top = reg_vals.AsInteger(u"win_top"_s);
        const int win_right = reg_vals.AsInteger(u"win_right"_s);
        const int win_bot = reg_vals.AsInteger(u"win_bot"_s);
        bool stored_place = false;
        for (const QString &name : {u"win_left"_s, u"win_top"_s, u"win_right"_s, u"win_bot"_s})
            stored_place = stored_place || reg_vals.IsStored(name);
        if (stored_place) {
            move(win_left >= 0 && win_left < win_right ? win_left : 0,
                 win_top >= 0 && win_top < win_bot ? win_top : 0);
            // The size is passed on as stored; the window's minimum size bounds one that is too small or
            // negative.
            resize(win_right - win_left, win_bot - win_top);
        } else {
            PlaceForFirstStart();
        }

        switch (reg_vals.AsInteger(u"Maximized"_s)) {
        case 1:
            setWindowState(Qt::WindowMinimized);
            break;
        case 2:
            setWindowState(Qt::WindowMaximized);
            break;
        default:
            break;
        }

        if (const int w = reg_vals.AsInteger(u"left_panel_s"_s); w > 0)
            SetFirstPaneSize(Splitter3, w);
        if (const int h = reg_vals.AsInteger(u"left_top_s"_s); h > 0)
            SetFirstPaneSize(Splitter1, h);
        if (const int h = reg_vals.AsInteger(u"right_top_s"_s); h > 0)
            SetFirstPaneSize(Splitter2, h);

        SetViewStyle(reg_vals.AsInteger(u"ViewStyle"_s));

        // Only the exact value 1 shows the captions; the designed captions stay as they are then.
        if (reg_vals.AsInteger(u"ButtonCaps"_s) == 1)
            actions_->ButtonCaptions1->setChecked(true);
        else
            actions_->ApplyButtonCaptions(false);
    }

    actions_->SortbyName1->setChecked(reg_vals.AsBoolean(u"sort_folders"_s));
}

void Tmain_form::PlaceForFirstStart()
{
    // Nothing was recorded yet: the stored defaults (640 x 480 at the corner) would hide the toolbar's last
    // buttons and leave the list three rows high. The window is made wide enough for the whole toolbar, tall
    // enough for a list and a preview, within the screen, and centred on it.
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect avail = scr ? scr->availableGeometry() : QRect(0, 0, 1280, 800);
    const int toolbar =
        actions_->ToolBar1->sizeHint().width() + 2 * style()->pixelMetric(QStyle::PM_ToolBarExtensionExtent);
    const QSize wanted(std::max(toolbar, 1000), 700);
    const QSize size = wanted.boundedTo(avail.size() * 0.92).expandedTo(minimumSize());
    resize(size);
    move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
    // The list gets about two fifths of the right pane, the preview the rest.
    if (preview_->ShowsPreview())
        SetFirstPaneSize(Splitter2, kFirstStartListHeight);
}

void Tmain_form::SyncDataSourceDialog()
{
    if (!windows_)
        return;
    // The dialog shows the settings' data source (a password masked).
    windows_->db_types->LoadSettings(ws_->settings());
}

void Tmain_form::FormActivate()
{
    docs_->docs_view->currentView()->update();
    if (activated_once_)
        return;
    activated_once_ = true;
    FirstActivation();
}

void Tmain_form::FirstActivation()
{
    SyncDataSourceDialog();

    ws_->SetStartingUp(true);
    OpenDatabaseAtFirstActivation();
    if (!ws_->silent()) {
        // Edits that a killed or crashed run left are offered back; other leftovers are swept.
        preview_->OfferLeftEdits();
        folders_->RestoreSelection(ws_->settings().AsInteger(u"sel_folder"_s));
        actions_->SetDocumentCommandsEnabled(false);
    }
    ws_->SetStartingUp(false);
    UpdateFolderCommands();
}

void Tmain_form::OpenDatabase()
{
    ws_->SetBusy(true);
    search_->AttachDatabase(nullptr);
    docs_->AttachDatabase(nullptr);
    // Results of another database's search mean nothing now, nor does a folder chosen for it.
    if (search_->isVisible())
        search_->Button1Click();
    if (windows_)
        windows_->search_form->ForgetFolder();

    // The previous database's list and preview go first: nothing may refer to its facades any more.
    docs_->Clear();
    preview_->ClearPreview();
    preview_->pvx_img->Clear();
    actions_->SetDocumentCommandsEnabled(false);

    // Facades, connection, default location, the column upgrade, the opening of the facades and the store.
    ws_->OpenDatabase();

    // The quick-document menus and the folder tree are built here by their owners.
    new_docs_->LoadQuickDocuments();
    LoadFolderTree();

    // Every data source is backed up and restored (a server's tables go into the same cabinet).
    actions_->Backup1->setEnabled(true);
    actions_->Restore1->setEnabled(true);
    actions_->SetDatabaseCommandsEnabled(true);
    actions_->Pack1->setEnabled(ReadDataSourceType(ws_->settings()) == DataSourceType::Local);
    search_->AttachDatabase(&ws_->db());
    docs_->AttachDatabase(&ws_->db());
    // Documents just converted into this database: their texts and icons follow, as after an import.
    if (converted_) {
        if (ws_->db().db_type() == DataSourceType::Local &&
            QDir(ws_->db().Location()) == QDir(converted_dir_))
            QueueConversionWork(*ws_->db().Link(), *converted_);
        converted_.reset();
    }

    // A database the user may only read is shown and searched, never written.
    const bool read_only = ws_->db().IsReadOnly();
    setWindowTitle(read_only ? u"Folioquell (read-only)"_s : u"Folioquell"_s);
    actions_->SetReadOnly(read_only);

    ws_->SetBusy(false);
    // The commands follow this database and its selection, not what they were before a read-only one.
    UpdateFolderCommands();
    OfferNewDocumentTypes();
}

void Tmain_form::OfferNewDocumentTypes()
{
    if (ws_->silent() || !ws_->db().IsOpen())
        return;
    try {
        const QList<xDefaultDocType> missing = MissingDocumentTypes(*ws_->db().Link());
        if (missing.isEmpty())
            return;
        // Each database is asked once, whatever the answer; a digest of its location (passwords masked)
        // names it in the settings.
        xDocDatabase &db = ws_->db();
        const QString where =
            db.db_type() == DataSourceType::Local ? db.Location() : MaskPasswords(db.Location());
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash(where.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
        QStringList asked = ws_->settings().AsString(u"doc_types_asked"_s).split(u';', Qt::SkipEmptyParts);
        if (asked.contains(key))
            return;
        asked.append(key);
        ws_->settings().Set(u"doc_types_asked"_s, asked.join(u';'));
        QStringList exts;
        for (const xDefaultDocType &t : missing)
            exts.append(t.ext);
        const QString text = u"This database does not know the document types %1.\n\nAdd them, so that the "
                             u"import and export dialogs offer them?"_s.arg(exts.join(u", "_s));
        if (MsgBox::Question(this, u"Folioquell"_s, text) != QMessageBox::Yes)
            return;
        AddDocumentTypes(*db.Link(), missing);
        if (xPVXDataSet *types = db.ds_doc_types()) {
            types->Close();
            types->Open();
        }
        ws_->ForgetImportFilters();
    } catch (const xError &e) {
        MsgBox::Error(this, e.message());
    }
}

void Tmain_form::OpenDatabaseAtFirstActivation()
{
    actions_->Pack1->setEnabled(ReadDataSourceType(ws_->settings()) == DataSourceType::Local);
    QString message;
    try {
        OpenDatabase();
        return;
    } catch (const xError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    // The program keeps running; the open-failure dialog offers another database.
    Tdb_crushed dialog(this);
    dialog.SetMessage(message);
    dialog.on_open_existing = [this] { Location1Click(); };
    dialog.on_create_new = [this] { CreateNew1Click(); };
    dialog.on_restore = [this] { return windows_ && RunRestoreBackup(BackupHost()); };
    // The folder named is the Windows program's: it can be converted where it is.
    const xDbSettings current = DbSettingsOf(ws_->settings());
    if (current.db_type == DataSourceType::Local && HoldsWindowsDatabase(current.db_path) &&
        !QFileInfo::exists(QDir(current.db_path).filePath(QString::fromLatin1(kLocalDatabaseFile))))
        dialog.OfferConversion([this, dir = current.db_path] {
            if (!ConvertWindowsDatabase(dir))
                return false;
            try {
                OpenDatabase();
            } catch (const xError &e) {
                MsgBox::Error(this, e.message());
                return false;
            }
            return true;
        });
    MsgBox::Exec(&dialog);
}

void Tmain_form::OpenHandedFiles(const QStringList &files)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (files.isEmpty())
        return;
    handed_.append(files);
    ImportHandedFiles();
}

void Tmain_form::ImportHandedFiles()
{
    if (handed_.isEmpty())
        return;
    if (!handed_timer_) {
        handed_timer_ = new QTimer(this);
        handed_timer_->setSingleShot(true);
        handed_timer_->setInterval(250);
        connect(handed_timer_, &QTimer::timeout, this, &Tmain_form::ImportHandedFiles);
    }
    // A question or a dialog is open, an edit holds the window, the database is being opened: the files
    // wait for it (the chooser must not open on top of another dialog).
    if (QApplication::activeModalWidget() || ws_->busy() || ws_->starting_up() || !activated_once_ ||
        preview_->Editing()) {
        handed_timer_->start();
        return;
    }
    const QStringList files = handed_.takeFirst();
    if (!ws_->store()) {
        MsgBox::Warning(
            this, u"Folioquell"_s,
            tr("No database is open, so these files were not imported:\n%1").arg(files.join(u'\n')));
    } else if (const xArgImport done = ImportIntoChosenFolder(*this, files); done.folder > 0) {
        folders_->RestoreSelection(done.folder);
        ShowCreated({}, done.documents);
    }
    if (!handed_.isEmpty())
        handed_timer_->start();
}

void Tmain_form::RecordLayout()
{
    xRegValues &reg_vals = ws_->settings();
    int state = 0;
    if (isMinimized())
        state = 1;
    else if (isMaximized())
        state = 2;
    reg_vals.Set(u"Maximized"_s, state);
    reg_vals.Set(u"win_left"_s, x());
    reg_vals.Set(u"win_right"_s, x() + width());
    reg_vals.Set(u"win_top"_s, y());
    reg_vals.Set(u"win_bot"_s, y() + height());
    reg_vals.Set(u"left_panel_s"_s, FirstPaneSize(Splitter3));
    reg_vals.Set(u"left_top_s"_s, FirstPaneSize(Splitter1));
    reg_vals.Set(u"right_top_s"_s, FirstPaneSize(Splitter2));
}

void Tmain_form::closeEvent(QCloseEvent *event)
{
    // A document still being edited in its application: the user decides before anything closes.
    if (!preview_->CloseWhileEditing()) {
        event->ignore();
        return;
    }
    RecordLayout();

    xRegValues &reg_vals = ws_->settings();
    reg_vals.Set(u"sel_folder"_s, folders_->SelectedFolder());
    reg_vals.Set(u"sel_doc"_s, docs_->SelectedDocument());
    if (windows_)
        WriteDataSourceType(reg_vals, windows_->db_types->RadioButton1->isChecked() ? DataSourceType::Local
                                                                                    : DataSourceType::Server);

    ws_->SetBusy(true);
    event->accept();
}
