// Folder password dialog Tpwd_enter ("Enter Password"); it keeps its designed texts (no language file texts).
// For now only the window itself: its controls come with the folder password commands.
#include "ui/folders/pwd_enter_form.h"

using namespace Qt::StringLiterals;

Tpwd_enter::Tpwd_enter(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"pwd_enter"_s);
    setWindowTitle(u"Enter Password"_s);
}
