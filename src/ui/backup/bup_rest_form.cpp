// Window Tbup_rest: "Restore Database from Backup" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/backup/bup_rest_form.h"

#include "ui/shell/apply_language.h"

using namespace Qt::StringLiterals;

Tbup_rest::Tbup_rest(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"bup_rest"_s);
    setWindowTitle(u"Restore Database from Backup"_s);
    ApplyLanguage(this);
}
