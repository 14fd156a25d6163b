// Data source dialog Tdb_types: a local database directory or a server named by a connection string.
// Its controls are public so the main window can put them into the state of the settings.
#include "ui/db/db_types_form.h"

#include "core/db/kinds.h"
#include "core/shell/lang.h"
#include "core/shell/reg_vals.h"
#include "ui/db/data_link_form.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A group box and every control in it.
void SetGroupEnabled(QGroupBox *group, bool on)
{
    // Each descendant is set as well as the box itself. Without that, a button disabled on its own
    // earlier, such as Button3, would stay disabled when its group is turned back on.
    group->setEnabled(on);
    const QList<QWidget *> children = group->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->setEnabled(on);
}

// A button of an exclusive group cannot be unchecked directly.
void Uncheck(QRadioButton *button)
{
    // The button must belong to a QButtonGroup. Exclusivity is turned off just long enough to
    // clear the check and then restored, which leaves neither button of the pair checked.
    QButtonGroup *group = button->group();
    group->setExclusive(false);
    button->setChecked(false);
    group->setExclusive(true);
}

} // namespace

Tdb_types::Tdb_types(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"db_types"_s);
    setWindowTitle(u"Data Source"_s);

    RadioButton1 = new QRadioButton(u"Local Database"_s, this);
    RadioButton1->setObjectName(u"RadioButton1"_s);
    // These are only starting states; LoadSettings puts the dialog into the state of the settings.
    RadioButton1->setChecked(true);

    GroupBox2 = new QGroupBox(u" Local Database Settings "_s, this);
    GroupBox2->setObjectName(u"GroupBox2"_s);
    auto *path_label = new QLabel(u"Database path:"_s, GroupBox2);
    path_label->setObjectName(u"Label1"_s);
    Edit1 = new QLineEdit(GroupBox2);
    Edit1->setObjectName(u"Edit1"_s);
    BitBtn1 = new QToolButton(GroupBox2);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    auto *local = new QGridLayout(GroupBox2);
    local->addWidget(path_label, 0, 0, 1, 2);
    local->addWidget(Edit1, 1, 0);
    local->addWidget(BitBtn1, 1, 1);

    RadioButton2 = new QRadioButton(u"OLE DB Data Source"_s, this);
    RadioButton2->setObjectName(u"RadioButton2"_s);

    GroupBox3 = new QGroupBox(u" ADO Data Source Settings "_s, this);
    GroupBox3->setObjectName(u"GroupBox3"_s);
    Edit2 = new QLineEdit(GroupBox3);
    Edit2->setObjectName(u"Edit2"_s);
    RadioButton3 = new QRadioButton(u"Use Data Link File"_s, GroupBox3);
    RadioButton3->setObjectName(u"RadioButton3"_s);
    // This is checked inside its own pair, which is independent of the source-kind pair because of
    // the explicit groups below.
    RadioButton3->setChecked(true);
    Button3 = new QPushButton(u"Browse..."_s, GroupBox3);
    Button3->setObjectName(u"Button3"_s);
    RadioButton4 = new QRadioButton(u"Use Connection String"_s, GroupBox3);
    RadioButton4->setObjectName(u"RadioButton4"_s);
    Button4 = new QPushButton(u"Build..."_s, GroupBox3);
    Button4->setObjectName(u"Button4"_s);
    auto *server = new QGridLayout(GroupBox3);
    server->addWidget(Edit2, 0, 0, 1, 2);
    server->addWidget(RadioButton3, 1, 0);
    server->addWidget(Button3, 1, 1);
    server->addWidget(RadioButton4, 2, 0);
    server->addWidget(Button4, 2, 1);

    Button1 = new QPushButton(u"Ok"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Two choices of two each: the source kind, and how a server is named. Explicit groups, since the
    // second pair sits inside the first pair's parent.
    auto *kind = new QButtonGroup(this);
    kind->addButton(RadioButton1);
    kind->addButton(RadioButton2);
    auto *naming = new QButtonGroup(this);
    naming->addButton(RadioButton3);
    naming->addButton(RadioButton4);
    // These handlers are tied to clicked, not toggled. A setChecked from code, as in LoadSettings
    // or ShowAdoChoices, therefore neither runs them nor writes "use_conn_str".
    connect(RadioButton1, &QRadioButton::clicked, this, &Tdb_types::RadioButton1Click);
    connect(RadioButton2, &QRadioButton::clicked, this, &Tdb_types::RadioButton2Click);
    connect(RadioButton3, &QRadioButton::clicked, this, &Tdb_types::RadioButton3Click);
    connect(RadioButton4, &QRadioButton::clicked, this, &Tdb_types::RadioButton4Click);
    connect(BitBtn1, &QToolButton::clicked, this, &Tdb_types::BitBtn1Click);
    connect(Button3, &QPushButton::clicked, this, &Tdb_types::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &Tdb_types::Button4Click);

    // Puts the OK and Cancel buttons into the row that sits at the bottom of the layout.
    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioButton1);
    layout->addWidget(GroupBox2);
    layout->addWidget(RadioButton2);
    layout->addWidget(GroupBox3);
    layout->addWidget(buttons);
    // Fixed at width 420 and the height the layout asks for, so the dialog cannot be resized.
    setFixedSize(420, sizeHint().height());

    ApplyLanguage(this);
}

// Only a pointer to the settings is kept, so the settings object must stay alive for as long as
// the dialog can be shown or clicked.
void Tdb_types::LoadSettings(xRegValues &reg_vals)
{
    reg_vals_ = &reg_vals;
    // The handler is called by hand because setChecked does not emit clicked. For a server source,
    // RadioButton2Click also applies ShowAdoChoices.
    if (ReadDataSourceType(reg_vals) == DataSourceType::Local) {
        RadioButton1->setChecked(true);
        RadioButton1Click();
    } else {
        RadioButton2->setChecked(true);
        RadioButton2Click();
    }
    // This runs for both source kinds. For a local source it sets the naming pair inside the
    // disabled server group; showEvent later clears that pair.
    if (reg_vals.AsInteger(u"use_conn_str"_s) != 0) {
        RadioButton4->setChecked(true);
        Button3->setEnabled(false);
    } else {
        RadioButton3->setChecked(true);
        Button4->setEnabled(false);
    }
    Edit1->setText(reg_vals.AsString(u"db_path"_s));
    // Passing the string through SetConnectionString keeps conn_ in step with Edit2 and masks the
    // password in the field.
    SetConnectionString(reg_vals.AsString(u"ado_conn_str"_s));
}

QString Tdb_types::ConnectionString() const
{
    return conn_.Unmask(Edit2->text());
}

void Tdb_types::SetConnectionString(const QString &conn_str)
{
    conn_.Set(conn_str);
    Edit2->setText(conn_.Shown());
    Edit2->setCursorPosition(0); // the provider first, not the end of a long string
}

// With no settings loaded, the base show is all that happens. Otherwise the naming choice is shown
// again from the settings, because a click since LoadSettings may have written "use_conn_str".
void Tdb_types::showEvent(QShowEvent *event)
{
    xLangDialog::showEvent(event);
    if (!reg_vals_)
        return;
    if (ReadDataSourceType(*reg_vals_) == DataSourceType::Server) {
        ShowAdoChoices();
    } else {
        // For a local source, both buttons are disabled and neither naming choice is checked.
        Button3->setEnabled(false);
        Button4->setEnabled(false);
        // This relies on RadioButton3 belonging to the naming group built in the constructor.
        Uncheck(RadioButton3);
    }
}

// The two ADO choices as "use_conn_str" says.
void Tdb_types::ShowAdoChoices()
{
    // Without loaded settings the value is false, so "Use Data Link File" is chosen.
    const bool use_conn_str = reg_vals_ && reg_vals_->AsInteger(u"use_conn_str"_s) != 0;
    if (use_conn_str)
        RadioButton4->setChecked(true);
    else
        RadioButton3->setChecked(true);
    Button4->setEnabled(use_conn_str);
    Button3->setEnabled(!use_conn_str);
}

void Tdb_types::RadioButton1Click()
{
    SetGroupEnabled(GroupBox2, true);
    SetGroupEnabled(GroupBox3, false);
}

void Tdb_types::RadioButton2Click()
{
    SetGroupEnabled(GroupBox3, true);
    SetGroupEnabled(GroupBox2, false);
    ShowAdoChoices();
}

// The unused naming's button is disabled, so only the chosen way of naming the server can be
// edited.
void Tdb_types::RadioButton3Click()
{
    // Written at once: the choice stays even when the dialog is cancelled.
    if (reg_vals_)
        reg_vals_->Set(u"use_conn_str"_s, 0);
    Button3->setEnabled(true);
    Button4->setEnabled(false);
}

void Tdb_types::RadioButton4Click()
{
    if (reg_vals_)
        reg_vals_->Set(u"use_conn_str"_s, 1);
    Button4->setEnabled(true);
    Button3->setEnabled(false);
}

void Tdb_types::BitBtn1Click()
{
    // An empty result leaves the path as it was. A chosen folder is stored with native separators,
    // so "C:/Data" becomes "C:\Data" on Windows.
    const QString dir = MsgBox::ExistingDirectory(this, LangString(1034), Edit1->text());
    if (!dir.isEmpty())
        Edit1->setText(QDir::toNativeSeparators(dir));
}

void Tdb_types::Button3Click()
{
    // The file name goes through SetConnectionString, so conn_ is reset to it together with Edit2.
    const QString file = ChooseDataLinkFile(this, Edit2->text());
    if (!file.isEmpty())
        SetConnectionString(file);
}

void Tdb_types::Button4Click()
{
    // The builder starts from conn_.UnmaskedOrAsShown of the field text. An empty result leaves
    // both Edit2 and conn_ unchanged.
    const QString built = EditConnectionString(this, conn_.UnmaskedOrAsShown(Edit2->text()));
    if (!built.isEmpty())
        SetConnectionString(built);
}
