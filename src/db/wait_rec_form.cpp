// Window Twait_rec.
#include "db/wait_rec_form.h"

// Builds no widgets; ApplyLanguage takes this object name as section.
Twait_rec::Twait_rec(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("wait_rec"));
    setWindowTitle(QStringLiteral("Waiting..."));
}
