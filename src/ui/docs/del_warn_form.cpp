// Window Tdel_warn: "Warning": the several-references question of the document deletion, with its two
// choices in the " Delete " group.
#include "ui/docs/del_warn_form.h"

#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tdel_warn::Tdel_warn(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"del_warn"_s);
    setWindowTitle(u"Warning"_s);

    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    // The current style's warning icon, 32×32 logical pixels scaled by the device pixel ratio so
    // it stays sharp on high-density screens.
    Image1->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(QSize(32, 32), devicePixelRatioF()));
    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    // Word wrap, because Ask can put a text of any length here.
    Label1->setWordWrap(true);

    RadioGroup1 = new QGroupBox(u" Delete "_s, this);
    RadioGroup1->setObjectName(u"RadioGroup1"_s);
    // The radio buttons are children of the group box, which makes them exclusive: checking one
    // unchecks the other.
    RadioButton1 = new QRadioButton(u"Delete only reference from the current folder"_s, RadioGroup1);
    RadioButton1->setObjectName(u"RadioButton1"_s);
    RadioButton1->setChecked(true);
    RadioButton2 =
        new QRadioButton(u"Remove this document from the database with all references"_s, RadioGroup1);
    RadioButton2->setObjectName(u"RadioButton2"_s);
    auto *group_layout = new QVBoxLayout(RadioGroup1);
    group_layout->addWidget(RadioButton1);
    group_layout->addWidget(RadioButton2);

    Button1 = new QPushButton(u"Ok"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    // Plain accept and reject: Ask reads the choice from the radio buttons after exec returns.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    // The icon stays at the top while the label takes all the spare width (stretch 1).
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(Label1, 1);
    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(RadioGroup1);
    layout->addWidget(buttons);
    ApplyLanguage(this);
}

xDocDeletion Tdel_warn::Ask(const QString &text)
{
    Label1->setText(text);
    // The first choice is checked again before each showing, since the reused dialog would
    // otherwise keep the last answer.
    RadioButton1->setChecked(true);
    // Cancel, Escape or closing the window all give Nothing, whichever button is checked.
    if (exec() != QDialog::Accepted)
        return xDocDeletion::Nothing;
    // Only the second button gives Everything; the first gives ReferenceOnly.
    return RadioButton2->isChecked() ? xDocDeletion::Everything : xDocDeletion::ReferenceOnly;
}
