// A dialog's row of buttons as a QDialogButtonBox: the buttons as the dialog made them, in the order the
// desktop's style puts their roles in.
#pragma once

#include <QDialogButtonBox>
#include <QList>
#include <utility>

class QPushButton;

// The box holds the buttons with their component names, captions, default and connections as they are;
// it only lays them out and is connected to nothing, so each button does what it did.
QDialogButtonBox *
DialogButtonRow(QWidget *parent,
                const QList<std::pair<QPushButton *, QDialogButtonBox::ButtonRole>> &buttons);
// The usual pair: the button that accepts and the one that cancels.
QDialogButtonBox *OkCancelRow(QWidget *parent, QPushButton *ok, QPushButton *cancel);
