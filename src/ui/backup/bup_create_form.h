// Window Tbup_create ("Create Backup"): the folder a backup is written into, filled from the setting
// "backup_path" whenever the window is activated (a location typed here is used for this backup only).
#pragma once

#include "ui/shell/lang_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class xRegValues;

class Tbup_create : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tbup_create(QWidget *parent = nullptr);

    // The settings "backup_path" is read from; without them the location starts empty.
    void SetSettings(xRegValues *reg_vals) { reg_vals_ = reg_vals; }
    // The backup location as typed or picked.
    QString Location() const;

    void FormActivate(); // Edit1 := "backup_path"
    void BitBtn1Click(); // the folder browser (text 1033)

    QLabel *Label1;       // "Backup Location:"
    QLineEdit *Edit1;     // the backup folder
    QToolButton *BitBtn1; // browse
    QPushButton *Button1; // "Ok"
    QPushButton *Button2; // "Cancel"

protected:
    void showEvent(QShowEvent *event) override;

private:
    xRegValues *reg_vals_ = nullptr;
};
