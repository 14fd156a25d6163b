// Window Tnew_fold: "New Folder" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#include "ui/folders/new_fold_form.h"

#include "ui/shell/apply_language.h"

using namespace Qt::StringLiterals;

Tnew_fold::Tnew_fold(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"new_fold"_s);
    setWindowTitle(u"New Folder"_s);
    ApplyLanguage(this);
}
