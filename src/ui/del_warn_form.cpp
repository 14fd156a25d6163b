// Window Tdel_warn: "Warning" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/del_warn_form.h"

#include "ui/apply_language.h"

using namespace Qt::StringLiterals;

Tdel_warn::Tdel_warn(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"del_warn"_s);
    setWindowTitle(u"Warning"_s);
    ApplyLanguage(this);
}
