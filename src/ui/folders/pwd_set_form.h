// Folder password dialog Tpwd_set ("Set Password"); it keeps its designed texts (no language file texts).
// "Ok" closes it only when the two masked boxes agree.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tpwd_set : public QDialog
{
    Q_OBJECT
public:
    explicit Tpwd_set(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr; // new password
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr;     // confirmation
    QPushButton *Button1 = nullptr; // "Ok"
    QPushButton *Button2 = nullptr; // "Cancel"

    QString Password() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OkClick();
};
