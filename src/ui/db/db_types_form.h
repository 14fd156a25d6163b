// Data source dialog Tdb_types: a local database directory or a server named by a connection string.
// Its controls are public so the main window can put them into the state of the settings.
#pragma once

#include "ui/shell/lang_dialog.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class Tdb_types : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdb_types(QWidget *parent = nullptr);

    QRadioButton *RadioButton1; // "Local Database"
    QGroupBox *GroupBox2;       // local database settings
    QLineEdit *Edit1;           // database path
    QToolButton *BitBtn1;       // folder chooser
    QRadioButton *RadioButton2; // "OLE DB Data Source"
    QGroupBox *GroupBox3;       // server settings
    QLineEdit *Edit2;           // connection string
    QRadioButton *RadioButton3; // "Use Data Link File"
    QPushButton *Button3;       // "Browse..."
    QRadioButton *RadioButton4; // "Use Connection String"
    QPushButton *Button4;       // "Build..."
    QPushButton *Button1;       // "Ok"
    QPushButton *Button2;       // "Cancel"
};
