// Data source dialog Tdb_types: a local database directory or a server named by a connection string.
// Its controls are public so the main window can put them into the state of the settings.
#pragma once

#include "core/db/conn_secrets.h"
#include "ui/shell/lang_dialog.h"

class xRegValues;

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

    // Puts the dialog into the state of the settings (first activation, Cancel): the kind of source with
    // its handler, the two ADO choices, the path and the connection string (its password masked). The
    // dialog keeps the settings to read and to write "use_conn_str" when an ADO choice is clicked.
    void LoadSettings(xRegValues &reg_vals);
    // The connection string behind Edit2, with its password (a masked one is the string's own, read
    // from the keyring if needed). Throws xError.
    QString ConnectionString() const;
    // Sets Edit2 to a full connection string (shown with its password masked).
    void SetConnectionString(const QString &conn_str);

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

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowAdoChoices();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void BitBtn1Click();
    void Button3Click();
    void Button4Click();

    xRegValues *reg_vals_ = nullptr;
    xMaskedConnString conn_;
};
