// Folder password dialog Tpwd_set ("Set Password"): new password and its confirmation, both masked.
// A mismatch is reported and both boxes start again empty.
#include "ui/folders/pwd_set_form.h"

#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds a named line edit that shows its text masked; it belongs to parent through Qt's
// parent-child ownership.
QLineEdit *MaskedEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

Tpwd_set::Tpwd_set(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"pwd_set"_s);
    setWindowTitle(u"Set Password"_s);
    Label1 = new QLabel(u"New password"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Edit1 = MaskedEdit(this, u"Edit1"_s);
    Label2 = new QLabel(u"Confirm password:"_s, this);
    Label2->setObjectName(u"Label2"_s);
    Edit2 = MaskedEdit(this, u"Edit2"_s);
    Button1 = new QPushButton(u"Ok"_s, this);
    Button1->setObjectName(u"Button1"_s);
    // As the default button, Enter in either box runs OkClick.
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    // OK goes through OkClick rather than accept, so the dialog stays open until both boxes agree;
    // Cancel rejects at once.
    connect(Button1, &QPushButton::clicked, this, &Tpwd_set::OkClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    // The casts give the initializer list a single element type; the column reads label, box,
    // label, box, then the button row.
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Edit1),
                       static_cast<QWidget *>(Label2), static_cast<QWidget *>(Edit2)})
        layout->addWidget(w);
    layout->addWidget(buttons);
}

// Reads only Edit1: after an accepted dialog OkClick has already checked that Edit2 holds the same
// text.
QString Tpwd_set::Password() const
{
    return Edit1->text();
}

void Tpwd_set::showEvent(QShowEvent *event)
{
    // Each showing starts with both boxes empty and focus in the first, so no earlier password
    // carries over.
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
    QDialog::showEvent(event);
}

void Tpwd_set::OkClick()
{
    // The comparison is case-sensitive: "secret" against "Secret" warns and empties both boxes, so
    // the user types the pair again from the first box.
    if (Edit1->text() != Edit2->text()) {
        MsgBox::Warning(this, u"Confirmation failed"_s,
                        u"Entered passwords doesn't matches. Please enter passwords again."_s);
        Edit1->clear();
        Edit2->clear();
        Edit1->setFocus();
        return;
    }
    // Reached only when both boxes hold the same text, including both empty.
    accept();
}
