// Start-up steps of the desktop program that follow the creation of its windows: the files named on the
// command line and the first-start wizard. main() calls them; they are here so tests can reach them.
#include "ui/startup.h"

#include "app/cmdline.h"
#include "app/lang.h"
#include "app/reg_vals.h"
#include "db/db_wiz_frm_form.h"
#include "db/fst_start_form.h"
#include "ui/app_windows.h"
#include "ui/dts_form.h"
#include "ui/main_form.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QCheckBox>

using namespace Qt::StringLiterals;

namespace {

// One file named on the command line. Documents cannot be stored yet, so the user is told so plainly.
void ImportArgFile(Tmain_form &main_form, const QString &name)
{
    MsgBox::Warning(&main_form, u"Import Error"_s,
                    name + u'\n' +
                        u"Importing documents is not available in this version yet; "
                        u"the file was not imported."_s);
}

} // namespace

void ImportArgFiles(Tmain_form &main_form, const QString &cmdline)
{
    main_form.OpenDatabase();

    AppWindows *windows = main_form.windows();
    if (!windows || windows->dts_form->exec() != QDialog::Accepted)
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    main_form.SetStatusText(LangString(1012));
    // Names are cut to the 511 characters the program has always accepted.
    const QStringList names = SplitArgFiles(cmdline);
    for (const QString &name : names)
        ImportArgFile(main_form, name.left(511));
    QApplication::restoreOverrideCursor();
    main_form.SetStatusText(QString());
}

void RunFirstStartWizard(Tmain_form &main_form)
{
    AppWindows *windows = main_form.windows();
    if (!windows || !main_form.reg_vals.AsBoolean(u"first_start"_s))
        return;

    Tfst_start *wizard = windows->fst_start.get();
    if (wizard->exec() == QDialog::Accepted) {
        if (wizard->CheckBox1->isChecked())
            windows->db_wiz_frm->exec(); // its result does not matter: the database is opened next anyway
        main_form.OpenDatabase();
        if (wizard->CheckBox2->isChecked())
            main_form.ImportWizard1Click();
    }
    main_form.reg_vals.Set(u"first_start"_s, !wizard->CheckBox3->isChecked());
}
