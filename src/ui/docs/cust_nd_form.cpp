// Window Tcust_nd: "New document" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/docs/cust_nd_form.h"

#include "ui/shell/apply_language.h"

using namespace Qt::StringLiterals;

Tcust_nd::Tcust_nd(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"cust_nd"_s);
    setWindowTitle(u"New document"_s);
    ApplyLanguage(this);
}
