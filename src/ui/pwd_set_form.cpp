// Folder password dialog Tpwd_set ("Set Password"); it keeps its designed texts (no language file texts).
// For now only the window itself: its controls come with the folder password commands.
#include "ui/pwd_set_form.h"

using namespace Qt::StringLiterals;

Tpwd_set::Tpwd_set(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"pwd_set"_s);
    setWindowTitle(u"Set Password"_s);
}
