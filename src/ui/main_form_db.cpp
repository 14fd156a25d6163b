// Main window Tmain_form: opening the document database, and the first activation's report when that fails.
// For now the parts that need no database object: the busy flag, the default location, the menu state.
#include "ui/main_form.h"

#include "app/errors.h"
#include "app/paths.h"
#include "app/reg_vals.h"
#include "db/db_crushed_form.h"

using namespace Qt::StringLiterals;

void Tmain_form::OpenDatabase()
{
    db_busy = true;

    // No location yet: the local database lives in the user's data folder.
    if (reg_vals.AsString(u"db_path"_s).isEmpty())
        reg_vals.Set(u"db_path"_s, UserDataDir() + u'/');

    const bool local = reg_vals.AsInteger(u"db_type"_s) == 1;
    Backup1->setEnabled(local);
    Restore1->setEnabled(local);

    db_busy = false;
}

void Tmain_form::OpenDatabaseAtFirstActivation()
{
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
    if (QObject *memo = dialog.findChild<QObject *>(u"Memo1"_s))
        memo->setProperty("plainText", message);
    dialog.exec();
}
