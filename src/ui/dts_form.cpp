// Window Tdts_form: "Select Folder" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/dts_form.h"

#include "ui/apply_language.h"

using namespace Qt::StringLiterals;

Tdts_form::Tdts_form(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"dts_form"_s);
    setWindowTitle(u"Select Folder"_s);
    ApplyLanguage(this);
}
