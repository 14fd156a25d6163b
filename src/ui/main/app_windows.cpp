// The windows created once at start-up and reused for the whole run, owned by one object.
// The main window holds it; a command reaches a dialog through it and hands the dialog what it needs.
#include "ui/main/app_windows.h"

#include "ui/backup/bup_create_form.h"
#include "ui/backup/bup_rest_form.h"
#include "ui/db/db_info_form.h"
#include "ui/db/db_types_form.h"
#include "ui/db/db_wiz_frm_form.h"
#include "ui/db/fst_start_form.h"
#include "ui/db/wait_rec_form.h"
#include "ui/docs/cust_nd_form.h"
#include "ui/docs/del_warn_form.h"
#include "ui/docs/doc_typs_form.h"
#include "ui/docs/nd_props_form.h"
#include "ui/docs/options_form.h"
#include "ui/folders/dts_form.h"
#include "ui/folders/new_fold_form.h"
#include "ui/folders/pwd_chng_form.h"
#include "ui/folders/pwd_enter_form.h"
#include "ui/folders/pwd_set_form.h"
#include "ui/import/imp_wiz_form.h"
#include "ui/search/search_form.h"
#include "ui/shell/about_form.h"
#include "ui/shell/wait_f_form.h"

AppWindows::AppWindows()
{
    // The order is the start-up order; a window's constructor may rely on those made before it.
    nd_props = std::make_unique<Tnd_props>();
    search_form = std::make_unique<Tsearch_form>();
    dts_form = std::make_unique<Tdts_form>();
    cust_nd = std::make_unique<Tcust_nd>();
    options = std::make_unique<Toptions>();
    doc_typs = std::make_unique<Tdoc_typs>();
    About = std::make_unique<TAbout>();
    del_warn = std::make_unique<Tdel_warn>();
    new_fold = std::make_unique<Tnew_fold>();
    bup_create = std::make_unique<Tbup_create>();
    bup_rest = std::make_unique<Tbup_rest>();
    db_types = std::make_unique<Tdb_types>();
    wait_f = std::make_unique<Twait_f>();
    imp_wiz = std::make_unique<Timp_wiz>();
    db_info = std::make_unique<Tdb_info>();
    fst_start = std::make_unique<Tfst_start>();
    db_wiz_frm = std::make_unique<Tdb_wiz_frm>();
    wait_rec = std::make_unique<Twait_rec>();
    pwd_enter = std::make_unique<Tpwd_enter>();
    pwd_set = std::make_unique<Tpwd_set>();
    pwd_chng = std::make_unique<Tpwd_chng>();
}

AppWindows::~AppWindows() = default;
