// Window Tdoc_typs: "Document Type": the classes are found afresh each time it is prepared; OK, Enter and a
// double click close it with OK only while a class is selected.
#include "ui/docs/doc_typs_form.h"

#include "ui/docs/class_list.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// ApplyLanguage runs after every child widget and caption above exists.
Tdoc_typs::Tdoc_typs(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"doc_typs"_s);
    setWindowTitle(u"Document Type"_s);
    resize(340, 320);

    ListBox1 = new xClassList(this);
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    connect(Button1, &QPushButton::clicked, this, &Tdoc_typs::OkClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // A double click goes through the same selection check as the OK button.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &Tdoc_typs::OkClick);

    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addWidget(buttons);
    ApplyLanguage(this);
}

void Tdoc_typs::Prepare()
{
    // Refilling on each preparation keeps the list current between showings of the reused dialog.
    ListBox1->Fill();
    ListBox1->setFocus();
}

// Without a selected class nothing happens and the dialog stays open.
void Tdoc_typs::OkClick()
{
    if (SelectedClass())
        accept();
}

const xDocClass *Tdoc_typs::SelectedClass() const
{
    return ListBox1->SelectedClass();
}

IconPair Tdoc_typs::SelectedIcons() const
{
    return ListBox1->SelectedIcons();
}

const xDocClass *ChooseDocumentClass(Tdoc_typs &dialog, IconPair *icons)
{
    dialog.Prepare();
    // Cancel, Escape or a missing selection give nullptr, and icons is left untouched.
    if (MsgBox::Exec(&dialog) != QDialog::Accepted || !dialog.SelectedClass())
        return nullptr;
    // icons may be null when the caller needs only the class.
    if (icons)
        *icons = dialog.SelectedIcons();
    return dialog.SelectedClass();
}
