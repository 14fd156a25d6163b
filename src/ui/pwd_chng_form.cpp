// Folder password dialog Tpwd_chng ("Change password"); it keeps its designed texts (no language file texts).
// For now only the window itself: its controls come with the folder password commands.
#include "ui/pwd_chng_form.h"

using namespace Qt::StringLiterals;

Tpwd_chng::Tpwd_chng(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"pwd_chng"_s);
    setWindowTitle(u"Change password"_s);
}
