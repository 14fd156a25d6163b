// The main window of the widget tests: made on a new local database in a folder of the test's own, with
// the start-up windows handed over, as the program makes it at start.
#pragma once

#include "core/db/schema.h"
#include "core/shell/reg_vals.h"
#include "ui/main/app_windows.h"
#include "ui/main/doc_list_pane.h"
#include "ui/main/folder_pane.h"
#include "ui/main/import_commands.h"
#include "ui/main/main_actions.h"
#include "ui/main/main_form.h"
#include "ui/main/pane_widgets.h"
#include "ui/main/preview_pane.h"
#include "ui/main/workspace.h"
#include "ui/search/search_results_pane.h"

#include <QFile>
#include <functional>
#include <memory>

// Creates the database in dir, loads the settings afresh with that database and no selected folder, lets
// adjust change further settings, and returns the window made on them (not shown yet).
inline std::unique_ptr<Tmain_form> NewMainWindow(xRegValues &settings, const QString &dir,
                                                 const std::function<void(xRegValues &)> &adjust = {})
{
    using namespace Qt::StringLiterals;
    CreateDatabase(dir, DataSourceType::Local);
    QFile::remove(xRegValues::DefaultFilePath());
    settings.Load();
    WriteDataSourceType(settings, DataSourceType::Local);
    settings.Set(u"db_path"_s, dir);
    settings.Set(u"sel_folder"_s, 0);
    if (adjust)
        adjust(settings);
    auto form = std::make_unique<Tmain_form>(settings);
    form->AdoptWindows(std::make_unique<AppWindows>());
    return form;
}

// The same on a test source: a new database there (a local folder or a server's database).
inline std::unique_ptr<Tmain_form> NewMainWindowOn(xRegValues &settings, DataSourceType db_type,
                                                   const QString &location)
{
    using namespace Qt::StringLiterals;
    if (db_type == DataSourceType::Local)
        return NewMainWindow(settings, location);
    CreateDatabase(location, db_type);
    QFile::remove(xRegValues::DefaultFilePath());
    settings.Load();
    WriteDataSourceType(settings, db_type);
    settings.Set(u"ado_conn_str"_s, location);
    settings.Set(u"sel_folder"_s, 0);
    auto form = std::make_unique<Tmain_form>(settings);
    form->AdoptWindows(std::make_unique<AppWindows>());
    return form;
}
