// Main window Tmain_form: opening the document database, the first activation's report when that fails,
// and the Database menu's "&Pack" and "&Information..." commands.
#include "ui/main/main_form.h"

#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"
#include "ui/shell/wait_f_form.h"
#include "ui/db/db_crushed_form.h"
#include "ui/db/db_info_form.h"
#include "ui/main/app_windows.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/shell/message_box.h"

#include <QLabel>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

void Tmain_form::OpenDatabase()
{
    db_busy = true;

    // The previous database's list and preview go first: nothing may refer to its facades any more.
    docs_view->model()->Clear();
    pvx_img->hide();
    pvx_img->clear();

    // The store works on the facades, so it goes before them and is made again after them.
    doc_saver.reset();
    // Facades, connection, default location, the column upgrade and the opening of the facades.
    db.OpenDatabase(reg_vals);
    db_caption = db.db_caption();
    BuildDocumentStore();

    // The quick-document menus, the document store and the folder tree are built here by their owners.
    LoadFolderTree();

    const bool local = reg_vals.AsInteger(u"db_type"_s) == 1;
    Backup1->setEnabled(local);
    Restore1->setEnabled(local);
    Information1->setEnabled(true);

    db_busy = false;
}

void Tmain_form::OpenDatabaseAtFirstActivation()
{
    Pack1->setEnabled(reg_vals.AsInteger(u"db_type"_s) == 1);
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
    dialog.on_open_existing = [this] { Location1->trigger(); };
    dialog.on_create_new = [this] { CreateNew1->trigger(); };
    dialog.on_restore = [this] {
        Restore1->trigger();
        return false;
    };
    MsgBox::Exec(&dialog);
}

void Tmain_form::Pack1Click()
{
    BusyScope busy(windows() ? windows()->wait_f.get() : nullptr);
    if (reg_vals.AsInteger(u"db_type"_s) == 1)
        db.Pack();
}

void Tmain_form::Information1Click()
{
    if (!db.IsOpen() || !windows())
        return;
    Tdb_info *dialog = windows()->db_info.get();
    dialog->SetInfo(db.Information());
    dialog->exec();
}
