// Window Tbup_rest ("Restore Database from Backup"): the backups of a folder listed by the date and time
// in their names; "Restore" closes it with the chosen backup while a row is selected.
#pragma once

#include "ui/shell/lang_dialog.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class xRegValues;

class Tbup_rest : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tbup_rest(QWidget *parent = nullptr);

    // The settings "backup_path" is read from and written to.
    void SetSettings(xRegValues *reg_vals) { reg_vals_ = reg_vals; }

    QStringList backup_names; // file names of the listed backups, in row order
    QString chosen_backup;    // file name of the selected backup, empty until a row is selected
    // The chosen backup's path: the location joined with chosen_backup.
    QString ChosenPath() const;

    void FormActivate();        // Edit1 := "backup_path", then ListBackups
    void BitBtn1Click();        // the folder browser (text 1033), then ListBackups
    void Edit1Exit();           // "backup_path" := Edit1
    void ListBackups();         // the rows for the backups in Edit1's folder
    void ListView1SelectItem(); // chosen_backup and "Restore" follow the selection
    void ListView1DblClick();   // with a row selected: closes with OK

    QLabel *Label1;          // "Backup Location:"
    QLineEdit *Edit1;        // the backup folder
    QToolButton *BitBtn1;    // browse
    QLabel *Label2;          // "Available backups:"
    QTableWidget *ListView1; // "Backup Date", "BackupTime"
    QPushButton *Button1;    // "Restore"
    QPushButton *Button2;    // "Cancel"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void WriteLocation();

    xRegValues *reg_vals_ = nullptr;
};
