// Base of the program's dialogs: the language file's texts are applied again each time a dialog is shown.
#include "ui/shell/lang_dialog.h"

#include "ui/shell/apply_language.h"

xLangDialog::xLangDialog(QWidget *parent) : QDialog(parent) {}

void xLangDialog::showEvent(QShowEvent *event)
{
    ApplyLanguage(this);
    QDialog::showEvent(event);
}
