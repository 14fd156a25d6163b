// Window Tbup_create ("Create Backup"): the backup location with its folder browser, "Ok" and "Cancel".
#include "ui/backup/bup_create_form.h"

#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The dialog owns every widget it creates here. ApplyLanguage runs last, after every widget and
// its object name exist.
Tbup_create::Tbup_create(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"bup_create"_s);
    setWindowTitle(u"Create Backup"_s);

    Label1 = new QLabel(u"Backup Location:"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    Label1->setBuddy(Edit1);
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Button1 = new QPushButton(u"Ok"_s, this);
    Button1->setObjectName(u"Button1"_s);
    // As the default button, "Ok" is pressed by Enter in the location field.
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);

    connect(BitBtn1, &QToolButton::clicked, this, &Tbup_create::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *location = new QHBoxLayout;
    location->addWidget(Edit1, 1);
    location->addWidget(BitBtn1);
    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(location);
    layout->addWidget(buttons);
    // The width is fixed at 380 and the height at what the layout asks for, so the window cannot
    // be resized.
    setFixedSize(380, sizeHint().height());

    ApplyLanguage(this);
}

QString Tbup_create::Location() const
{
    // The text is returned as typed, untrimmed. Nothing is written back to "backup_path" here.
    return Edit1->text();
}

void Tbup_create::showEvent(QShowEvent *event)
{
    xLangDialog::showEvent(event);
    // The field is refilled on every showing, so a location typed during an earlier showing is
    // replaced by the setting.
    FormActivate();
}

void Tbup_create::FormActivate()
{
    // Without settings the field is emptied rather than left with an old value.
    Edit1->setText(reg_vals_ ? reg_vals_->AsString(u"backup_path"_s) : QString());
}

void Tbup_create::BitBtn1Click()
{
    // The browser opens at the current text. An empty result leaves the field unchanged.
    const QString folder = MsgBox::ExistingDirectory(this, LangString(1033), Edit1->text());
    if (!folder.isEmpty())
        Edit1->setText(folder);
}
