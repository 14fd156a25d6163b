// Window Tdoc_typs: "Document Type" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/docs/doc_typs_form.h"

#include "ui/shell/apply_language.h"

using namespace Qt::StringLiterals;

Tdoc_typs::Tdoc_typs(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"doc_typs"_s);
    setWindowTitle(u"Document Type"_s);
    ApplyLanguage(this);
}
