// Base of the program's dialogs: the language file's texts are applied again each time a dialog is shown.
// Derived dialogs call ApplyLanguage(this) at the end of their constructor, once their controls exist.
#pragma once

#include <QDialog>

class xLangDialog : public QDialog
{
    Q_OBJECT
public:
    explicit xLangDialog(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};
