// The row of a dialog's buttons.
#include "ui/shell/dialog_buttons.h"

#include <QPushButton>

// Adds each button with its role to a new box owned by parent; the box places them by role, so the
// list's order need not match the order shown.
QDialogButtonBox *
DialogButtonRow(QWidget *parent, const QList<std::pair<QPushButton *, QDialogButtonBox::ButtonRole>> &buttons)
{
    auto *box = new QDialogButtonBox(parent);
    for (const auto &[button, role] : buttons)
        box->addButton(button, role);
    return box;
}

QDialogButtonBox *OkCancelRow(QWidget *parent, QPushButton *ok, QPushButton *cancel)
{
    return DialogButtonRow(parent,
                           {{ok, QDialogButtonBox::AcceptRole}, {cancel, QDialogButtonBox::RejectRole}});
}
