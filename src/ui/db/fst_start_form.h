// First-start wizard Tfst_start: offers to run the database configuration wizard and the import wizard,
// and whether to show itself again at the next start.
#pragma once

#include "ui/shell/lang_dialog.h"

class QCheckBox;
class QPushButton;

class Tfst_start : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tfst_start(QWidget *parent = nullptr);

    QCheckBox *CheckBox1; // "Launch the Database Configuration Wizard"
    QCheckBox *CheckBox2; // "Launch the Document Import Wizard"
    QCheckBox *CheckBox3; // "Don't show this dialog on next start"
    QPushButton *PrevBtn;
    QPushButton *NextBtn;
    QPushButton *CancelBtn;
};
