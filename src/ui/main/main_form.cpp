// Main window Tmain_form: construction, ownership of the start-up windows, events and the window's own
// commands (About, printer setup, help, exit). Layout, views, life cycle and the database live in
// main_form_*.cpp.
#include "ui/main/main_form.h"

#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "ui/import/imp_wiz_form.h"
#include "ui/shell/about_form.h"
#include "ui/main/app_windows.h"
#include "ui/shell/apply_language.h"
#include "ui/docs/doc_list_view.h"
#include "ui/shell/help_links.h"
#include "ui/shell/message_box.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

Tmain_form::Tmain_form(xRegValues &settings, bool silent, QWidget *parent)
    : QMainWindow(parent), reg_vals(settings), silent_mode(silent)
{
    setObjectName(u"main_form"_s);
    setWindowTitle(u"Folioquell"_s);
    setMinimumSize(320, 240); // a stored size too small to use is widened to this by the window system layer

    BuildActions();
    BuildMenus();
    BuildPopupMenus();
    BuildToolBar();
    BuildPanes();
    ConnectFolderAndDocumentCommands();
    ConnectPreviewAndEditCommands();
    RestoreLayout();
    ApplyLanguage(this);
}

Tmain_form::~Tmain_form()
{
    // The dialogs go first: none of them may outlive the window whose state it reads.
    windows_.reset();
    printer_.reset();
    reg_vals.Save();
}

void Tmain_form::AdoptWindows(std::unique_ptr<AppWindows> windows)
{
    windows_ = std::move(windows);
    SyncDataSourceDialog();
}

bool Tmain_form::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(e);
}

void Tmain_form::showEvent(QShowEvent *e)
{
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

void Tmain_form::SetStatusText(const QString &text)
{
    StatusPanel->setText(text);
    StatusBar1->repaint();
}

void Tmain_form::About1Click()
{
    if (windows_)
        windows_->About->exec();
}

void Tmain_form::Printersetup1Click()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    QPageSetupDialog dialog(printer_.get(), this);
    dialog.exec();
}

void Tmain_form::Exit1Click()
{
    // Ends the run without the close steps (nothing of the layout is recorded); the settings are still
    // saved when the window is destroyed.
    db_busy = true;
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

void Tmain_form::ImportWizard1Click()
{
    // The preview and the notes are cleared first, since the import changes what is listed.
    pvx_img->hide();
    SetDocumentCommandsEnabled(false);
    d_notes->clear();
    if (windows_)
        windows_->imp_wiz->exec();
    // What the wizard chose is imported by the import worker, which is connected here once it exists.
}
