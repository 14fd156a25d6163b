// Folder password dialog Tpwd_chng ("Change password"); it keeps its designed texts (no language file
// texts). "Ok" closes it only when the new password and its confirmation agree.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tpwd_chng : public QDialog
{
    Q_OBJECT
public:
    explicit Tpwd_chng(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr; // old password
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr; // new password
    QLabel *Label3 = nullptr;
    QLineEdit *Edit3 = nullptr;     // confirmation
    QPushButton *Button1 = nullptr; // "Ok"
    QPushButton *Button2 = nullptr; // "Cancel"

    QString OldPassword() const;
    QString NewPassword() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OkClick();
};
