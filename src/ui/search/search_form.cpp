// Window Tsearch_form: "Search" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/search/search_form.h"

#include "ui/shell/apply_language.h"

using namespace Qt::StringLiterals;

Tsearch_form::Tsearch_form(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"search_form"_s);
    setWindowTitle(u"Search"_s);
    ApplyLanguage(this);
}
