// First-start wizard Tfst_start: offers to run the database configuration wizard and the import wizard,
// and whether to show itself again at the next start.
#include "ui/db/fst_start_form.h"

#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds a single page: a bold welcome, two explanations, three check boxes and the row of wizard
// buttons. The check boxes are members, so their states can still be read after exec() returns.
Tfst_start::Tfst_start(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"fst_start"_s);
    setWindowTitle(u"First Start Wizard"_s);

    auto *title = new QLabel(
        u"Welcome to the Folioquell - tool that makes your work with documents more convenient."_s, this);
    title->setObjectName(u"Label1"_s);
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    // Only the welcome line is bold; the two texts below wrap at the dialog's width.
    title->setFont(bold);

    auto *text1 =
        new QLabel(u"Folioquell keeps your documents in one document database. By default the database "
                   u"is created in your data folder; the Database Configuration Wizard lets you "
                   u"choose another place or a database server."_s,
                   this);
    text1->setObjectName(u"Label2"_s);
    text1->setWordWrap(true);

    auto *text2 =
        new QLabel(u"The Document Import Wizard brings whole folders of existing documents into the "
                   u"database in one go. Both wizards can be run later from the menus."_s,
                   this);
    text2->setObjectName(u"Label3"_s);
    text2->setWordWrap(true);

    // By default only the import wizard is ticked; the configuration wizard and "don't show again"
    // start unticked.
    CheckBox1 = new QCheckBox(u"Launch the Database Configuration Wizard"_s, this);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    CheckBox2 = new QCheckBox(u"Launch the Document Import Wizard"_s, this);
    CheckBox2->setObjectName(u"CheckBox2"_s);
    CheckBox2->setChecked(true);
    CheckBox3 = new QCheckBox(u"Don't show this dialog on next start"_s, this);
    CheckBox3->setObjectName(u"CheckBox3"_s);

    // "Previous" is there for the wizard's look; this wizard has one page only.
    PrevBtn = new QPushButton(u"Previous"_s, this);
    // It has no connection, so clicking it does nothing.
    PrevBtn->setObjectName(u"PrevBtn"_s);
    // With autoDefault off, Enter always reaches "Next", the default button.
    PrevBtn->setAutoDefault(false);
    NextBtn = new QPushButton(u"Next"_s, this);
    NextBtn->setObjectName(u"NextBtn"_s);
    NextBtn->setDefault(true);
    CancelBtn = new QPushButton(u"Cancel"_s, this);
    CancelBtn->setObjectName(u"CancelBtn"_s);
    CancelBtn->setAutoDefault(false);
    // "Next" accepts at once, since there is no further page. Cancel rejects, and the caller can
    // tell the two apart by exec()'s result.
    connect(NextBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Previous and Next move between the pages, in this order on every desktop; Cancel leaves.
    QDialogButtonBox *buttons = DialogButtonRow(this, {{PrevBtn, QDialogButtonBox::ActionRole},
                                                       {NextBtn, QDialogButtonBox::ActionRole},
                                                       {CancelBtn, QDialogButtonBox::RejectRole}});

    // The stretch before CheckBox3 pushes it down against the buttons, which sets it apart from
    // the two launch choices.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(6);
    layout->addWidget(text1);
    layout->addWidget(text2);
    layout->addSpacing(6);
    layout->addWidget(CheckBox1);
    layout->addWidget(CheckBox2);
    layout->addStretch();
    layout->addWidget(CheckBox3);
    layout->addWidget(buttons);
    // A starting size; the wrapped texts reflow at any width.
    resize(460, 300);

    // Applied last, once every named child exists.
    ApplyLanguage(this);
}
