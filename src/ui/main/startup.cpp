// Start-up steps of the desktop program that follow the creation of its windows: the files named on the
// command line and the first-start wizard. main() calls them; they are here so tests can reach them.
#include "ui/main/startup.h"

#include "core/shell/cmdline.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/db/data_source_commands.h"
#include "ui/db/db_wiz_frm_form.h"
#include "ui/db/fst_start_form.h"
#include "ui/folders/dts_form.h"
#include "ui/folders/folder_tree.h"
#include "ui/main/app_windows.h"
#include "ui/main/main_form.h"
#include "ui/main/workspace.h"
#include "ui/shell/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

void ImportArgFiles(Tmain_form &main_form, const QStringList &files)
{
    main_form.OpenDatabase();
    // The window opens on the folder that received the files.
    if (const xArgImport done = ImportIntoChosenFolder(main_form, files); done.folder > 0)
        main_form.workspace().settings().Set(u"sel_folder"_s, done.folder);
}

xArgImport ImportIntoChosenFolder(Tmain_form &main_form, const QStringList &files)
{
    xArgImport done;
    AppWindows *windows = main_form.windows();
    if (!windows)
        return done;
    Tdts_form *chooser = windows->dts_form.get();
    LoadFolderTree(chooser->tree_nav, main_form.workspace().db(), false, QString(),
                   main_form.workspace().settings().AsBoolean(u"sort_folders"_s), true);
    chooser->CheckBox1->hide();
    // Started from a file manager, the user must see what the chooser is for.
    QStringList shown;
    for (const QString &f : files.mid(0, 3))
        shown.append(QFileInfo(f).fileName());
    if (files.size() > 3)
        shown.append(u"..."_s);
    // "%n" counts the files, for the languages whose words change with the number.
    const QString prompt =
        files.size() == 1
            ? QCoreApplication::translate("startup", "Choose the folder that receives the file to import: %1")
                  .arg(shown.join(u", "_s))
            : QCoreApplication::translate("startup",
                                          "Choose the folder that receives the %n files to import: %1",
                                          nullptr, int(files.size()))
                  .arg(shown.join(u", "_s));
    chooser->SetPrompt(prompt);
    const int accepted = chooser->exec();
    chooser->SetPrompt(QString());
    if (accepted != QDialog::Accepted)
        return done;
    const int folder = chooser->SelectedFolder();
    done.folder = folder;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    main_form.SetStatusText(LangString(1012));
    // Names are cut to the 511 characters the program has always accepted.
    for (const QString &name : files) {
        // Without a folder nothing may be stored; each file says so instead of passing silently.
        if (folder <= 0)
            main_form.ShowImportError(name.left(511), LangString(1011));
        else if (const int id = main_form.AddDocumentFromFile(name.left(511), QString(), folder); id > 0)
            done.documents.append(id);
    }
    QApplication::restoreOverrideCursor();
    main_form.SetStatusText(QString());
    return done;
}

void RunFirstStartWizard(Tmain_form &main_form)
{
    AppWindows *windows = main_form.windows();
    if (!windows || !main_form.workspace().settings().AsBoolean(u"first_start"_s))
        return;

    Tfst_start *wizard = windows->fst_start.get();
    if (wizard->exec() == QDialog::Accepted) {
        // The configuration wizard opens the database it was finished on; else the settings' one opens.
        const bool opened = wizard->CheckBox1->isChecked() &&
                            RunConfigurationWizard(*windows->db_wiz_frm, main_form.DataSourceHost());
        if (!opened)
            main_form.OpenDatabase();
        if (wizard->CheckBox2->isChecked())
            main_form.ImportWizard1Click();
    }
    main_form.workspace().settings().Set(u"first_start"_s, !wizard->CheckBox3->isChecked());
}
