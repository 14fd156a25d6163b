// The main window's import of single files: the Import command and the import of one named file, with an
// "Import Error" box for each file that fails.
#include "ui/main/import_commands.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/store/doc_create.h"
#include "ui/main/app_windows.h"
#include "ui/main/doc_list_pane.h"
#include "ui/main/main_actions.h"
#include "ui/main/workspace.h"
#include "ui/shell/message_box.h"
#include "ui/shell/wait_f_form.h"

#include <QApplication>

using namespace Qt::StringLiterals;

xImportCommands::xImportCommands(xWorkspace &workspace, xMainActions &actions, xDocListPane &list,
                                 QWidget *window)
    : QObject(window), ws_(workspace), actions_(actions), list_(list), window_(window)
{
}

void xImportCommands::ShowImportError(const QString &path, const QString &message, QWidget *owner)
{
    // The pointer, not the hourglass, while the user reads the box.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    MsgBox::Show(owner ? owner : window_, QMessageBox::Warning, LangString(1062), path + u'\n' + message);
    QApplication::restoreOverrideCursor();
}

int xImportCommands::AddDocumentFromFile(const QString &path, const QString &notes, int folder_id,
                                         BusyScope *busy, QWidget *owner)
{
    if (!ws_.store())
        return 0;
    xDocTarget target = ws_.Target();
    list_.SetAddingDocument(true);
    try {
        const int id = ::AddDocumentFromFile(target, path, notes, folder_id);
        list_.SetAddingDocument(false);
        return id;
    } catch (const std::exception &e) {
        list_.SetAddingDocument(false);
        if (busy)
            busy->Close();
        const auto *x = dynamic_cast<const xError *>(&e);
        ShowImportError(path, x ? x->message() : QString::fromUtf8(e.what()), owner);
        return 0;
    }
}

void xImportCommands::ImportExecute(int folder_id)
{
    if (ws_.busy() || !ws_.store())
        return;
    if (folder_id <= 0) {
        MsgBox::Warning(window_, u"Folioquell"_s, LangString(1011));
        return;
    }
    // The document types are read once per database, the first time the dialog is needed.
    const QStringList filters = ws_.ImportFilters();
    QString selected = filters.value(1); // "All Documents"
    const QStringList files =
        MsgBox::OpenFileNames(window_, u"Import Document"_s, QString(), filters.join(u";;"_s), &selected,
                              QFileDialog::HideNameFilterDetails);
    if (files.isEmpty())
        return;

    {
        BusyScope busy(ws_.windows() ? ws_.windows()->wait_f.get() : nullptr);
        actions_.SetStatusText(LangString(1012));
        xDocTarget target = ws_.Target();
        list_.SetAddingDocument(true);
        // From the last file chosen to the first; a failing file is reported and the others go on.
        ImportFiles(target, files, QString(), folder_id, [&](const QString &path, const QString &message) {
            busy.Close();
            ShowImportError(path, message);
        });
        list_.SetAddingDocument(false);
    }
    actions_.SetStatusText(QString());
    emit DocumentsAdded();
}
