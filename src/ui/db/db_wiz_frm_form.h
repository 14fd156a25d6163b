// Database configuration wizard Tdb_wiz_frm: three pages (action, local path, server connection) without
// tabs. Its controls are public for the code that drives the pages.
#pragma once

#include "core/db/conn_secrets.h"
#include "ui/shell/lang_dialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
struct xDataSourceHost;

class Tdb_wiz_frm : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdb_wiz_frm(QWidget *parent = nullptr);

    // The window whose database "Finish" changes (RunConfigurationWizard sets it while the wizard runs).
    // Without one, "Finish" only closes the wizard with OK.
    void SetHost(const xDataSourceHost *host) { host_ = host; }
    // The chosen action, 0 to 3.
    int Action() const;
    // Edit3's connection string with its password (a masked one read back). Throws xError.
    QString ConnectionString() const;
    // Sets Edit3 to a full connection string, shown with its password masked.
    void SetConnectionString(const QString &conn_str);

    QLabel *Label6;               // step title
    QStackedWidget *PageControl1; // the three pages
    QGroupBox *RadioGroup1;       // "Action"
    QRadioButton *Actions[4];     // the items of RadioGroup1, index 0..3
    QLabel *Label1;               // description of the chosen action
    QLineEdit *Edit1;             // local database path
    QToolButton *BitBtn1;         // folder chooser
    QRadioButton *RadioButton3;   // "Use Data Link File"
    QLabel *Label5;               // "Data Link File Name:"
    QLineEdit *Edit2;             // data link file
    QPushButton *Button4;         // "Browse..."
    QRadioButton *RadioButton4;   // "Use Connection String"
    QLabel *Label7;               // "ADO Connection String:"
    QLineEdit *Edit3;             // connection string
    QPushButton *Button5;         // "Build..."
    QPushButton *PrevBtn;
    QPushButton *NextBtn;
    QPushButton *CancelBtn;

private:
    void ActionClick(int index);
    void NextBtnClick();
    void PrevBtnClick();
    void Finish();
    void BitBtn1Click();
    void ShowNamingChoice(bool data_link);
    void Button4Click();
    void Button5Click();

    const xDataSourceHost *host_ = nullptr;
    xMaskedConnString conn_;
};
