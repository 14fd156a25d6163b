// The commands that choose the document database: settings written, the database created where asked
// (after a question when one is there already) and opened through the window that owns it.
#include "ui/db/data_source_commands.h"

#include "core/db/conn_secrets.h"
#include "core/db/connection.h"
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/migrate/windows_db.h"
#include "core/shell/errors.h"
#include "core/shell/reg_vals.h"
#include "ui/db/db_types_form.h"
#include "ui/db/db_wiz_frm_form.h"
#include "ui/shell/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

using namespace Qt::StringLiterals;

bool ConfirmReplaceDatabase(QWidget *parent, const QString &location, DataSourceType db_type)
{
    // An empty location holds nothing to replace. ExistingDatabaseAt may throw xError, which
    // reaches the caller.
    if (location.trimmed().isEmpty())
        return true;
    const xExistingDatabase found = ExistingDatabaseAt(location, db_type);
    if (!found.exists)
        return true;
    // A local location is shown as a native path. A server string is shown with its passwords
    // masked, then reduced to its keyring key; if that fails, the masked string is kept.
    QString shown =
        db_type == DataSourceType::Local ? QDir::toNativeSeparators(location) : MaskPasswords(location);
    if (db_type != DataSourceType::Local) {
        try {
            shown = KeyringKeyOf(shown); // the connection without its (masked) password
        } catch (const xError &) {
        }
    }
    const QString text =
        u"\"%1\" already holds a document database with %2 document(s) in %3 folder(s).\n\nA new database "
        u"there replaces it, and every document in it is lost. Replace it?"_s.arg(shown)
            .arg(found.documents)
            .arg(found.folders);
    // "No" is the default, so Enter keeps the existing database.
    return MsgBox::Question(parent, u"Folioquell"_s, text, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes;
}

bool OfferWindowsConversion(const xDataSourceHost &host, const QString &dir, QWidget *parent)
{
    // Nothing is offered when the folder lacks the Windows program's database, or already holds
    // this program's database file. The folder then opens as usual.
    if (!HoldsWindowsDatabase(dir) ||
        QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(kLocalDatabaseFile))))
        return true;
    const QString text =
        u"The folder \"%1\" holds a database of the Windows program (its dBASE tables), not one of this "
        u"program.\n\nConvert this database of the Windows program into a new database here? Its tables are "
        u"only read; the new database is made beside them."_s.arg(QDir::toNativeSeparators(dir));
    if (MsgBox::Question(parent, u"Folioquell"_s, text, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::Yes) != QMessageBox::Yes)
        return false;
    // Without a converter this returns false, so the opening stops.
    return host.convert_windows_database && host.convert_windows_database(dir);
}

bool ApplyDataSourceChoice(const xDataSourceHost &host, const xDataSourceChoice &choice, QWidget *parent)
{
    try {
        // The location is the folder for a local database and the connection string for a server.
        const QString location = choice.db_type == DataSourceType::Local ? choice.db_path : choice.conn_str;
        // Both questions come before any setting is written, so "No" leaves the settings as they
        // were.
        if (choice.create && !ConfirmReplaceDatabase(parent, location, choice.db_type))
            return false;
        if (!choice.create && choice.db_type == DataSourceType::Local &&
            !OfferWindowsConversion(host, choice.db_path, parent))
            return false;
        xRegValues &reg = host.reg_vals;
        // The notice is collected inside the batch and shown only after the block has closed it.
        QString notice;
        {
            // The data source is written once, whole.
            const xRegValues::Batch batch(reg);
            WriteDataSourceType(reg, choice.db_type);
            if (choice.set_db_path)
                reg.Set(u"db_path"_s, choice.db_path);
            if (choice.use_conn_str >= 0)
                reg.Set(u"use_conn_str"_s, choice.use_conn_str);
            if (choice.set_conn_str) {
                const xConnSettingWritten written = StoreConnectionSetting(reg, choice.conn_str);
                if (written.tell_user)
                    notice = written.notice;
            }
        }
        if (!notice.isEmpty())
            MsgBox::Show(parent, QMessageBox::Information, u"Folioquell"_s, notice);
        // The settings are already written when CreateDatabase runs. An xError from it is shown
        // below, and false is returned.
        if (choice.create)
            host.db.CreateDatabase(location, choice.db_type);
        // Without an open_database callback nothing is opened, yet true is still returned.
        if (host.open_database)
            host.open_database();
        return true;
    } catch (const xError &e) {
        // Only xError is caught and shown here; any other exception reaches the caller.
        MsgBox::Error(parent, e.message());
    }
    return false;
}

namespace {

bool RunDataSourceDialog(Tdb_types &dialog, const xDataSourceHost &host, bool create)
{
    // The dialog reads the settings when it is shown and writes "use_conn_str" when an ADO choice is
    // clicked.
    dialog.LoadSettings(host.reg_vals);
    if (MsgBox::Exec(&dialog) != QDialog::Accepted) {
        // On cancel, reloading discards the edits made in the dialog.
        dialog.LoadSettings(host.reg_vals);
        return false;
    }
    xDataSourceChoice choice;
    // A checked RadioButton1 means a local folder; anything else is a server.
    choice.db_type = dialog.RadioButton1->isChecked() ? DataSourceType::Local : DataSourceType::Server;
    choice.db_path = dialog.Edit1->text();
    choice.create = create;
    try {
        // Building the string can throw xError. That error is shown, the dialog is reset, and
        // nothing is written.
        choice.conn_str = dialog.ConnectionString();
    } catch (const xError &e) {
        MsgBox::Error(host.parent, e.message());
        dialog.LoadSettings(host.reg_vals);
        return false;
    }
    const bool opened = ApplyDataSourceChoice(host, choice, host.parent);
    // Kept or failed: the dialog shows what the settings now say.
    dialog.LoadSettings(host.reg_vals);
    return opened;
}

} // namespace

bool RunOpenDataSource(Tdb_types &dialog, const xDataSourceHost &host)
{
    return RunDataSourceDialog(dialog, host, false);
}

bool RunCreateNewDataSource(Tdb_types &dialog, const xDataSourceHost &host)
{
    return RunDataSourceDialog(dialog, host, true);
}

bool RunConfigurationWizard(Tdb_wiz_frm &wizard, const xDataSourceHost &host)
{
    // The host is set only for the run of the wizard and cleared afterwards, so the wizard holds
    // no pointer to it once this returns.
    wizard.SetHost(&host);
    const int result = MsgBox::Exec(&wizard);
    wizard.SetHost(nullptr);
    return result == QDialog::Accepted;
}
