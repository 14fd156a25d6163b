// Folder password dialog Tpwd_chng ("Change password"): old, new and confirming password, all masked.
// The old password is checked by the command after the dialog has closed.
#include "ui/folders/pwd_chng_form.h"

#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The lambda builds one caption and masked box, stores both in the referenced members and appends
// them to the column, so the rows come out in call order; n names them Label1/Edit1 up to
// Label3/Edit3.
Tpwd_chng::Tpwd_chng(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"pwd_chng"_s);
    setWindowTitle(u"Change password"_s);
    auto *layout = new QVBoxLayout(this);
    const auto row = [this, layout](QLabel *&label, QLineEdit *&edit, int n, const QString &caption) {
        label = new QLabel(caption, this);
        label->setObjectName(u"Label%1"_s.arg(n));
        edit = new QLineEdit(this);
        edit->setObjectName(u"Edit%1"_s.arg(n));
        edit->setEchoMode(QLineEdit::Password);
        layout->addWidget(label);
        layout->addWidget(edit);
    };
    row(Label1, Edit1, 1, u"Old password:"_s);
    row(Label2, Edit2, 2, u"New password"_s);
    row(Label3, Edit3, 3, u"Confirm password:"_s);
    Button1 = new QPushButton(u"Ok"_s, this);
    Button1->setObjectName(u"Button1"_s);
    // As the default button, Enter in any of the three boxes runs OkClick instead of closing the
    // dialog directly.
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    // OK goes through OkClick rather than accept, so a mismatch keeps the dialog open; Cancel
    // rejects at once.
    connect(Button1, &QPushButton::clicked, this, &Tpwd_chng::OkClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    layout->addWidget(buttons);
}

QString Tpwd_chng::OldPassword() const
{
    return Edit1->text();
}

QString Tpwd_chng::NewPassword() const
{
    return Edit2->text();
}

void Tpwd_chng::showEvent(QShowEvent *event)
{
    // Every showing starts with three empty boxes, so text typed in an earlier showing never
    // carries over, and focus lands on the old password.
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit1->setFocus();
    QDialog::showEvent(event);
}

void Tpwd_chng::OkClick()
{
    // Only the new password and its confirmation are compared, case-sensitively: "abc" against
    // "abd" warns, empties those two and refocuses the new-password box, while Edit1 keeps its
    // text.
    if (Edit2->text() != Edit3->text()) {
        MsgBox::Warning(this, u"Confirmation failed"_s,
                        u"Entered passwords doesn't match. Please enter passwords again."_s);
        Edit2->clear();
        Edit3->clear();
        Edit2->setFocus();
        return;
    }
    // The boxes are cleared only at the next show, so OldPassword and NewPassword still read the
    // typed text after exec returns Accepted.
    accept();
}
