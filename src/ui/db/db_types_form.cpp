// Data source dialog Tdb_types: a local database directory or a server named by a connection string.
// Its controls are public so the main window can put them into the state of the settings.
#include "ui/db/db_types_form.h"

#include "ui/shell/apply_language.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tdb_types::Tdb_types(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"db_types"_s);
    setWindowTitle(u"Data Source"_s);

    RadioButton1 = new QRadioButton(u"Local Database"_s, this);
    RadioButton1->setObjectName(u"RadioButton1"_s);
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

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioButton1);
    layout->addWidget(GroupBox2);
    layout->addWidget(RadioButton2);
    layout->addWidget(GroupBox3);
    layout->addLayout(buttons);
    setFixedSize(420, sizeHint().height());

    ApplyLanguage(this);
}
