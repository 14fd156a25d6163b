// The windows created once at start-up and reused for the whole run, owned by one object.
// The main window holds it; a command reaches a dialog through it and hands the dialog what it needs.
#pragma once

#include <memory>

class Tnd_props;
class Tsearch_form;
class Tdts_form;
class Tcust_nd;
class Toptions;
class Tdoc_typs;
class TAbout;
class Tdel_warn;
class Tnew_fold;
class Tbup_create;
class Tbup_rest;
class Tdb_types;
class Twait_f;
class Timp_wiz;
class Tdb_info;
class Tfst_start;
class Tdb_wiz_frm;
class Twait_rec;
class Tpwd_enter;
class Tpwd_set;
class Tpwd_chng;

class AppWindows
{
public:
    // Creates every window, hidden, in the start-up order. The windows are top-level (no parent), so each
    // is centred on the screen and keeps its own language section.
    AppWindows();
    ~AppWindows();
    AppWindows(const AppWindows &) = delete;
    AppWindows &operator=(const AppWindows &) = delete;

    std::unique_ptr<Tnd_props> nd_props;
    std::unique_ptr<Tsearch_form> search_form;
    std::unique_ptr<Tdts_form> dts_form;
    std::unique_ptr<Tcust_nd> cust_nd;
    std::unique_ptr<Toptions> options;
    std::unique_ptr<Tdoc_typs> doc_typs;
    std::unique_ptr<TAbout> About;
    std::unique_ptr<Tdel_warn> del_warn;
    std::unique_ptr<Tnew_fold> new_fold;
    std::unique_ptr<Tbup_create> bup_create;
    std::unique_ptr<Tbup_rest> bup_rest;
    std::unique_ptr<Tdb_types> db_types;
    std::unique_ptr<Twait_f> wait_f;
    std::unique_ptr<Timp_wiz> imp_wiz;
    std::unique_ptr<Tdb_info> db_info;
    std::unique_ptr<Tfst_start> fst_start;
    std::unique_ptr<Tdb_wiz_frm> db_wiz_frm;
    std::unique_ptr<Twait_rec> wait_rec;
    std::unique_ptr<Tpwd_enter> pwd_enter;
    std::unique_ptr<Tpwd_set> pwd_set;
    std::unique_ptr<Tpwd_chng> pwd_chng;
};
