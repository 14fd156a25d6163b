// The commands that choose the document database: "&Open...", "Create &New..." (both through Tdb_types),
// "Configuration &Wizard..." (Tdb_wiz_frm). One entry point each, for the main window and the open-failure
// dialog; they write the settings, create the database where asked and open it through the host.
#pragma once

#include "core/db/kinds.h"

#include <QString>
#include <functional>

class QWidget;
class Tdb_types;
class Tdb_wiz_frm;
class xDocDatabase;
class xRegValues;

// What the commands need of the window that owns the database.
struct xDataSourceHost
{
    xRegValues &reg_vals;
    xDocDatabase &db;                    // CreateDatabase runs on it (its record sets are closed first)
    std::function<void()> open_database; // the window's OpenDatabase (facades, store, folder tree, menus)
    QWidget *parent = nullptr;           // owner of the questions and messages
    // Converts the database of the Windows program in the folder into a new database in that folder
    // (without opening it); false when it was not converted (stopped, failed: the window said why).
    std::function<bool(const QString &dir)> convert_windows_database = {};
};

// What a data source dialog chose.
struct xDataSourceChoice
{
    DataSourceType db_type = DataSourceType::Local;
    bool set_db_path = true;
    QString db_path;
    bool set_conn_str = true;
    QString conn_str;      // the full string, with its password
    int use_conn_str = -1; // 0 or 1 to write, -1 to leave as it is
    bool create = false;   // CreateDatabase before opening
};

// Does what OK or Finish asks: for a new database, the question when the location already holds one
// (No keeps it and ends here); opening a local folder that holds the Windows program's database and none
// of this program offers to convert it (OfferWindowsConversion; No, or a conversion that fails, ends here);
// then "db_type", "db_path", "ado_conn_str" (its password to the keyring, or the settings file with a notice
// told once) and "use_conn_str"; CreateDatabase where asked; then host.open_database. Errors are shown as the
// program's standard error display. Returns true when the database was opened.
bool ApplyDataSourceChoice(const xDataSourceHost &host, const xDataSourceChoice &choice, QWidget *parent);

// Opening the local folder dir: when it holds the database of the Windows program (counters.dbf) and no
// database of this program, asks "Convert this database of the Windows program into a new database here?"
// and on Yes converts it through the host. True when the folder can be opened now (nothing to convert, or
// converted); false when the user declined or the conversion did not happen.
bool OfferWindowsConversion(const xDataSourceHost &host, const QString &dir, QWidget *parent);

// The question before a database is replaced, naming the location and what it holds; true when there is
// nothing to replace or the user agrees. Throws xError when the location cannot be looked at.
bool ConfirmReplaceDatabase(QWidget *parent, const QString &location, DataSourceType db_type);

// Database menu "&Open..." (Location1), and "Open existing database" of Tdb_crushed: shows the dialog;
// OK writes the settings and opens the database; Cancel puts the dialog back into the state of the
// settings. Returns true when a database was opened.
bool RunOpenDataSource(Tdb_types &dialog, const xDataSourceHost &host);
// Database menu "Create &New..." (CreateNew1), and "Create new database" of Tdb_crushed: the same with
// CreateDatabase before the opening, after the question when the location holds a database.
bool RunCreateNewDataSource(Tdb_types &dialog, const xDataSourceHost &host);
// Database menu "Configuration &Wizard..." (ConfigurationWizard1) and the first-start wizard's "Launch
// the Database Configuration Wizard": shows the wizard, whose Finish does the work (the database is open
// when it returns true). The wizard keeps its page and fields between showings.
bool RunConfigurationWizard(Tdb_wiz_frm &wizard, const xDataSourceHost &host);
