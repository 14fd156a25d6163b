// Window Tcust_nd: "New document": each time it is prepared the name is the default one, the notes are empty
// and the class list is found afresh with its first class selected.
#include "ui/docs/cust_nd_form.h"

#include "core/shell/lang.h"
#include "ui/docs/class_list.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tcust_nd::Tcust_nd(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"cust_nd"_s);
    setWindowTitle(u"New document"_s);
    resize(380, 440);

    Label1 = new QLabel(u"Document type"_s, this);
    Label1->setObjectName(u"Label1"_s);
    ListBox1 = new xClassList(this);
    Label1->setBuddy(ListBox1);
    Label2 = new QLabel(u"Name"_s, this);
    Label2->setObjectName(u"Label2"_s);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setMaxLength(80); // doc_refs.doc_name
    Label2->setBuddy(Edit1);
    Label3 = new QLabel(u"Notes"_s, this);
    Label3->setObjectName(u"Label3"_s);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Label3->setBuddy(Memo1);
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);

    // OK and a double click on a class both go through OkClick, so neither closes the dialog with
    // an empty name or without a class.
    connect(Button1, &QPushButton::clicked, this, &Tcust_nd::OkClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &Tcust_nd::OkClick);
    // F1 only emits HelpRequested; what happens next is up to whatever is connected to the signal.
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &Tcust_nd::HelpRequested);

    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    // With stretch 2 against the notes' 1, extra height goes two thirds to the class list and one
    // third to the notes.
    layout->addWidget(ListBox1, 2);
    layout->addWidget(Label2);
    layout->addWidget(Edit1);
    layout->addWidget(Label3);
    layout->addWidget(Memo1, 1);
    layout->addWidget(buttons);
    ApplyLanguage(this);
}

void Tcust_nd::Prepare()
{
    // Everything is reset on each call because the dialog is reused; otherwise the last document's
    // name and notes would appear again.
    Edit1->setText(LangString(1014));
    Memo1->clear();
    // Fill selects the first class when there is one, so OK can succeed at once; an empty list
    // leaves SelectedClass null and shows its explanation instead.
    ListBox1->Fill();
    ListBox1->setFocus();
}

void Tcust_nd::OkClick()
{
    // An empty name keeps the dialog open with the focus on the name field.
    if (Edit1->text().isEmpty()) {
        Edit1->setFocus();
        return;
    }
    // Without a class there is nothing to create; the dialog stays for the user to choose or cancel.
    if (!SelectedClass()) {
        // The focus moves to the list so the user can pick a class straight away.
        ListBox1->setFocus();
        return;
    }
    accept();
}

const xDocClass *Tcust_nd::SelectedClass() const
{
    return ListBox1->SelectedClass();
}

QString Tcust_nd::DocumentName() const
{
    return Edit1->text();
}

QString Tcust_nd::Notes() const
{
    return Memo1->toPlainText();
}

bool AskNewDocumentClass(Tcust_nd &dialog, const xDocClass *&cls, QString &name, QString &notes)
{
    dialog.Prepare();
    // The class is checked again even after Accepted, so a true result never comes with a null
    // class.
    if (MsgBox::Exec(&dialog) != QDialog::Accepted || !dialog.SelectedClass())
        return false;
    cls = dialog.SelectedClass();
    // An empty name falls back to the same default that Prepare puts in the field, so the caller
    // never gets an empty name.
    name = dialog.DocumentName().isEmpty() ? LangString(1014) : dialog.DocumentName();
    notes = dialog.Notes();
    return true;
}
