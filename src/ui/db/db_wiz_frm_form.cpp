// Database configuration wizard Tdb_wiz_frm: three pages (action, local path, server connection) without
// tabs. Its controls are public for the code that drives the pages.
#include "ui/db/db_wiz_frm_form.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "ui/db/data_link_form.h"
#include "ui/db/data_source_commands.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The labels wrap so that long texts grow downward rather than widening the wizard.
QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds three pages in a stacked widget in a fixed order: index 0 is the action, 1 the local
// path, 2 the server connection. NextBtnClick and Finish depend on these indexes.
Tdb_wiz_frm::Tdb_wiz_frm(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"db_wiz_frm"_s);
    setWindowTitle(u"Document Database Configuration Wizard"_s);

    Label6 = NewLabel(u"Label6"_s, u"Step 1: Select Database Type"_s, this);
    QFont bold = Label6->font();
    bold.setBold(true);
    // Only the step title at the top is bold.
    Label6->setFont(bold);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);

    // Page 1: the action.
    auto *page1 = new QWidget(PageControl1);
    page1->setObjectName(u"TabSheet1"_s);
    RadioGroup1 = new QGroupBox(u"Action"_s, page1);
    RadioGroup1->setObjectName(u"RadioGroup1"_s);
    RadioGroup1->setProperty("radio_group", true);
    const QString items[4] = {u"Create New Local Database"_s, u"Open Existing Local Database"_s,
                              u"Create New ADO Database"_s, u"Open Existing ADO Database"_s};
    auto *group = new QVBoxLayout(RadioGroup1);
    // The button index is the action number: 0 and 1 are local, 2 and 3 are server, and 0 and 2
    // create a database. Action, ActionClick and Finish all rely on this numbering.
    for (int i = 0; i < 4; ++i) {
        Actions[i] = new QRadioButton(items[i], RadioGroup1);
        group->addWidget(Actions[i]);
    }
    Actions[0]->setChecked(true);
    // The starting description matches action 0, since ActionClick sets text 1047 plus the index.
    Label1 = NewLabel(u"Label1"_s, LangString(1047), page1);
    auto *l1 = new QVBoxLayout(page1);
    l1->addWidget(RadioGroup1);
    l1->addWidget(Label1);
    l1->addStretch();
    PageControl1->addWidget(page1);

    // Page 2: a local database.
    auto *page2 = new QWidget(PageControl1);
    page2->setObjectName(u"TabSheet2"_s);
    auto *path_label = NewLabel(u"Label2"_s, u"Database path:"_s, page2);
    Edit1 = new QLineEdit(page2);
    Edit1->setObjectName(u"Edit1"_s);
    BitBtn1 = new QToolButton(page2);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto *path_text =
        NewLabel(u"Label3"_s,
                 u"Please select the path where you wish to create a new empty document database."_s, page2);
    auto *l2 = new QGridLayout(page2);
    l2->addWidget(path_label, 0, 0, 1, 2);
    l2->addWidget(Edit1, 1, 0);
    l2->addWidget(BitBtn1, 1, 1);
    l2->addWidget(path_text, 2, 0, 1, 2);
    l2->setRowStretch(3, 1);
    PageControl1->addWidget(page2);

    // Page 3: a server connection.
    auto *page3 = new QWidget(PageControl1);
    page3->setObjectName(u"TabSheet3"_s);
    auto *conn_title = NewLabel(u"Label4"_s, u"ADO Database Connection Properties"_s, page3);
    RadioButton3 = new QRadioButton(u"Use Data Link File"_s, page3);
    RadioButton3->setObjectName(u"RadioButton3"_s);
    // The data link file is the starting choice, which is why the connection-string label, field
    // and button start disabled below.
    RadioButton3->setChecked(true);
    Label5 = NewLabel(u"Label5"_s, u"Data Link File Name:"_s, page3);
    Edit2 = new QLineEdit(page3);
    Edit2->setObjectName(u"Edit2"_s);
    Button4 = new QPushButton(u"Browse..."_s, page3);
    Button4->setObjectName(u"Button4"_s);
    RadioButton4 = new QRadioButton(u"Use Connection String"_s, page3);
    RadioButton4->setObjectName(u"RadioButton4"_s);
    Label7 = NewLabel(u"Label7"_s, u"ADO Connection String:"_s, page3);
    Edit3 = new QLineEdit(page3);
    Edit3->setObjectName(u"Edit3"_s);
    Button5 = new QPushButton(u"Build..."_s, page3);
    Button5->setObjectName(u"Button5"_s);
    Label7->setEnabled(false);
    Edit3->setEnabled(false);
    Button5->setEnabled(false);
    auto *l3 = new QGridLayout(page3);
    l3->addWidget(conn_title, 0, 0, 1, 2);
    l3->addWidget(RadioButton3, 1, 0, 1, 2);
    l3->addWidget(Label5, 2, 0, 1, 2);
    l3->addWidget(Edit2, 3, 0);
    l3->addWidget(Button4, 3, 1);
    l3->addWidget(RadioButton4, 4, 0, 1, 2);
    l3->addWidget(Label7, 5, 0, 1, 2);
    l3->addWidget(Edit3, 6, 0);
    l3->addWidget(Button5, 6, 1);
    l3->setRowStretch(7, 1);
    PageControl1->addWidget(page3);

    PrevBtn = new QPushButton(u"Previous"_s, this);
    PrevBtn->setObjectName(u"PrevBtn"_s);
    // Disabled on the first page, because there is nothing before it.
    PrevBtn->setEnabled(false);
    // Because autoDefault is off, Enter always goes to "Next", the default button.
    PrevBtn->setAutoDefault(false);
    NextBtn = new QPushButton(u"Next"_s, this);
    NextBtn->setObjectName(u"NextBtn"_s);
    NextBtn->setDefault(true);
    CancelBtn = new QPushButton(u"Cancel"_s, this);
    CancelBtn->setObjectName(u"CancelBtn"_s);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    for (int i = 0; i < 4; ++i)
        connect(Actions[i], &QRadioButton::clicked, this, [this, i] { ActionClick(i); });
    connect(NextBtn, &QPushButton::clicked, this, &Tdb_wiz_frm::NextBtnClick);
    connect(PrevBtn, &QPushButton::clicked, this, &Tdb_wiz_frm::PrevBtnClick);
    connect(BitBtn1, &QToolButton::clicked, this, &Tdb_wiz_frm::BitBtn1Click);
    connect(RadioButton3, &QRadioButton::clicked, this, [this] { ShowNamingChoice(true); });
    connect(RadioButton4, &QRadioButton::clicked, this, [this] { ShowNamingChoice(false); });
    connect(Button4, &QPushButton::clicked, this, &Tdb_wiz_frm::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &Tdb_wiz_frm::Button5Click);
    // Typing enables "Next" exactly when the field typed in is not empty.
    for (QLineEdit *edit : {Edit1, Edit2, Edit3})
        connect(edit, &QLineEdit::textEdited, this,
                [this](const QString &text) { NextBtn->setEnabled(!text.isEmpty()); });

    // Previous and Next move between the pages, in this order on every desktop; Cancel leaves.
    QDialogButtonBox *buttons = DialogButtonRow(this, {{PrevBtn, QDialogButtonBox::ActionRole},
                                                       {NextBtn, QDialogButtonBox::ActionRole},
                                                       {CancelBtn, QDialogButtonBox::RejectRole}});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label6);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(buttons);
    // The starting size; the page area takes any extra height.
    resize(480, 340);

    ApplyLanguage(this);
}

// Returns the first checked button's index, and 0 when none is checked.
int Tdb_wiz_frm::Action() const
{
    for (int i = 0; i < 4; ++i) {
        if (Actions[i]->isChecked())
            return i;
    }
    return 0;
}

QString Tdb_wiz_frm::ConnectionString() const
{
    return conn_.Unmask(Edit3->text());
}

void Tdb_wiz_frm::SetConnectionString(const QString &conn_str)
{
    conn_.Set(conn_str);
    Edit3->setText(conn_.Shown());
    Edit3->setCursorPosition(0);
}

// Sets the caption of "Next" and the description for the chosen index; index 2, for example, shows
// text 1049.
void Tdb_wiz_frm::ActionClick(int index)
{
    NextBtn->setText(LangString(1045));
    Label1->setText(LangString(1047 + index));
}

void Tdb_wiz_frm::NextBtnClick()
{
    // On page 1 or 2, "Next" acts as the finishing step.
    if (PageControl1->currentIndex() != 0) {
        Finish();
        return;
    }
    const int action = Action();
    // Actions 0 and 1 go to page 1 (local), while 2 and 3 go to page 2 (server).
    PageControl1->setCurrentIndex(action < 2 ? 1 : 2);
    // The create actions, 0 and 2, get one title and the open actions, 1 and 3, another.
    Label6->setText(LangString(action == 0 || action == 2 ? 1042 : 1043));
    PrevBtn->setEnabled(true);
    // "Next" stays disabled even if the page's field still holds text from an earlier visit;
    // typing in the field or using a chooser turns it back on.
    NextBtn->setEnabled(false);
    NextBtn->setText(LangString(1044));
}

void Tdb_wiz_frm::PrevBtnClick()
{
    // Returns to the action page with "Next" enabled, so an action can be chosen and confirmed
    // again.
    Label6->setText(LangString(1051));
    PrevBtn->setEnabled(false);
    NextBtn->setEnabled(true);
    NextBtn->setText(LangString(1045));
    PageControl1->setCurrentIndex(0);
}

void Tdb_wiz_frm::Finish()
{
    // Without a host, the wizard only closes with OK, and the caller reads the public controls.
    if (!host_) {
        accept();
        return;
    }
    const int action = Action();
    xDataSourceChoice choice;
    // The current page decides local or server, and the action only decides whether to create:
    // page 2 with action 3, for example, opens an existing server database.
    if (PageControl1->currentIndex() == 1) {
        choice.db_type = DataSourceType::Local;
        choice.db_path = Edit1->text();
        choice.set_conn_str = false;
        choice.create = action == 0;
    } else {
        choice.db_type = DataSourceType::Server;
        choice.set_db_path = false;
        choice.create = action == 2;
        if (RadioButton3->isChecked()) {
            choice.use_conn_str = 0;
            // The data link file name is passed on exactly as typed, as the connection string.
            choice.conn_str = Edit2->text();
        } else {
            choice.use_conn_str = 1;
            try {
                // Unmasking can throw xError. The error is shown and the wizard stays open.
                choice.conn_str = ConnectionString();
            } catch (const xError &e) {
                MsgBox::Error(this, e.message());
                return;
            }
        }
    }
    // A failure is shown and the wizard stays open, so the choice can be mended.
    if (!ApplyDataSourceChoice(*host_, choice, this))
        return;
    // A password typed by hand is not left readable in the field the wizard keeps.
    if (choice.use_conn_str == 1)
        SetConnectionString(choice.conn_str);
    // The wizard is accepted only after the choice has been applied successfully.
    accept();
}

void Tdb_wiz_frm::BitBtn1Click()
{
    const QString dir = MsgBox::ExistingDirectory(this, LangString(1034), Edit1->text());
    if (dir.isEmpty())
        return;
    Edit1->setText(QDir::toNativeSeparators(dir));
    // setText does not emit textEdited, so "Next" has to be enabled here by hand.
    NextBtn->setEnabled(true);
}

// "Use Data Link File" (true) or "Use Connection String": the one's label, field and button on, the
// other's off.
void Tdb_wiz_frm::ShowNamingChoice(bool data_link)
{
    // The list type is written out because the braced list mixes pointer types, and an
    // initializer_list of QWidget pointers could not be deduced from it.
    for (QWidget *w : std::initializer_list<QWidget *>{Button4, Label5, Edit2})
        w->setEnabled(data_link);
    for (QWidget *w : std::initializer_list<QWidget *>{Button5, Label7, Edit3})
        w->setEnabled(!data_link);
}

void Tdb_wiz_frm::Button4Click()
{
    // An empty result leaves the field and the state of "Next" as they were.
    const QString file = ChooseDataLinkFile(this, Edit2->text());
    if (file.isEmpty())
        return;
    Edit2->setText(file);
    NextBtn->setEnabled(true);
}

void Tdb_wiz_frm::Button5Click()
{
    // The builder starts from the unmasked string. An empty result changes neither Edit3 nor
    // conn_.
    const QString built = EditConnectionString(this, conn_.UnmaskedOrAsShown(Edit3->text()));
    if (built.isEmpty())
        return;
    SetConnectionString(built);
    NextBtn->setEnabled(true);
}
