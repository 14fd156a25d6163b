// Window Tbup_create: "Create Backup" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/backup/bup_create_form.h"

#include "ui/shell/apply_language.h"

using namespace Qt::StringLiterals;

Tbup_create::Tbup_create(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"bup_create"_s);
    setWindowTitle(u"Create Backup"_s);
    ApplyLanguage(this);
}
