// Window Tnd_props: "New Document Properties" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/nd_props_form.h"

#include "ui/apply_language.h"

using namespace Qt::StringLiterals;

Tnd_props::Tnd_props(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"nd_props"_s);
    setWindowTitle(u"New Document Properties"_s);
    ApplyLanguage(this);
}
