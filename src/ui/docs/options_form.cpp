// Window Toptions: "Options" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/docs/options_form.h"

#include "ui/shell/apply_language.h"

using namespace Qt::StringLiterals;

Toptions::Toptions(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"options"_s);
    setWindowTitle(u"Options"_s);
    ApplyLanguage(this);
}
