// Window Timp_wiz: "Import Documents" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/import/imp_wiz_form.h"

#include "ui/shell/apply_language.h"

using namespace Qt::StringLiterals;

Timp_wiz::Timp_wiz(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"imp_wiz"_s);
    setWindowTitle(u"Import Documents"_s);
    ApplyLanguage(this);
}
