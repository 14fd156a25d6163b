// Start-up steps of the desktop program that follow the creation of its windows: the files named on the
// command line and the first-start wizard. main() calls them; they are here so tests can reach them.
#include "ui/main/startup.h"

#include "core/shell/cmdline.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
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

using namespace Qt::StringLiterals;

void ImportArgFiles(Tmain_form &main_form, const QString &cmdline)
{
    main_form.OpenDatabase();

    AppWindows *windows = main_form.windows();
    if (!windows)
        return;
    Tdts_form *chooser = windows->dts_form.get();
    LoadFolderTree(chooser->tree_nav, main_form.workspace().db(), false, QString(),
                   main_form.workspace().settings().AsBoolean(u"sort_folders"_s), true);
    chooser->CheckBox1->hide();
    if (chooser->exec() != QDialog::Accepted)
        return;
    const int folder = chooser->SelectedFolder();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    main_form.SetStatusText(LangString(1012));
    // Names are cut to the 511 characters the program has always accepted.
    const QStringList names = SplitArgFiles(cmdline);
    for (const QString &name : names) {
        // Without a folder nothing may be stored; each file says so instead of passing silently.
        if (folder <= 0)
            main_form.ShowImportError(name.left(511), LangString(1011));
        else
            main_form.AddDocumentFromFile(name.left(511), QString(), folder);
    }
    QApplication::restoreOverrideCursor();
    main_form.SetStatusText(QString());
}

void RunFirstStartWizard(Tmain_form &main_form)
{
    AppWindows *windows = main_form.windows();
    if (!windows || !main_form.workspace().settings().AsBoolean(u"first_start"_s))
        return;

    Tfst_start *wizard = windows->fst_start.get();
    if (wizard->exec() == QDialog::Accepted) {
        if (wizard->CheckBox1->isChecked())
            windows->db_wiz_frm->exec(); // its result does not matter: the database is opened next anyway
        main_form.OpenDatabase();
        if (wizard->CheckBox2->isChecked())
            main_form.ImportWizard1Click();
    }
    main_form.workspace().settings().Set(u"first_start"_s, !wizard->CheckBox3->isChecked());
}
