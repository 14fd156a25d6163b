// Window Tnd_props: "New Document Properties": the name (never left empty) and notes of a new document.
#include "ui/docs/nd_props_form.h"

#include "core/shell/lang.h"
#include "ui/shell/apply_language.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/message_box.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Tnd_props::Tnd_props(QWidget *parent) : xLangDialog(parent)
{
    setObjectName(u"nd_props"_s);
    setWindowTitle(u"New Document Properties"_s);
    resize(360, 280);

    Label1 = new QLabel(u"Document Name:"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setMaxLength(80); // doc_refs.doc_name
    Label2 = new QLabel(u"Document Notes:"_s, this);
    Label2->setObjectName(u"Label2"_s);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    Button2 = new QPushButton(u"Cancel"_s, this);
    Button2->setObjectName(u"Button2"_s);
    connect(Button1, &QPushButton::clicked, this, &Tnd_props::OkClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    QDialogButtonBox *buttons = OkCancelRow(this, Button1, Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addWidget(Label2);
    layout->addWidget(Memo1, 1);
    layout->addWidget(buttons);
    ApplyLanguage(this);
}

// Focus goes to the name on every showing, after the base class has handled the show.
void Tnd_props::showEvent(QShowEvent *event)
{
    xLangDialog::showEvent(event);
    Edit1->setFocus();
}

// Only an exactly empty name is refused; a name of spaces passes. Focus returns to the field so
// the user can type at once.
void Tnd_props::OkClick()
{
    if (Edit1->text().isEmpty()) {
        Edit1->setFocus();
        return;
    }
    accept();
}

// The dialog is reused, so each call resets it: the default name (language string 1014) is
// selected so typing replaces it, and old notes are cleared. On Cancel it returns false and leaves
// name and notes unchanged.
bool AskNewDocumentProperties(Tnd_props &dialog, QString &name, QStringList &notes)
{
    dialog.Edit1->setText(LangString(1014));
    dialog.Edit1->selectAll();
    dialog.Memo1->clear();
    if (MsgBox::Exec(&dialog) != QDialog::Accepted)
        return false;
    name = dialog.Edit1->text();
    // A name that is still empty falls back to the same default text.
    if (name.isEmpty())
        name = LangString(1014);
    // Each line of the notes becomes one entry: "a\nb" gives two. Splitting empty text would give
    // one empty entry, so an empty memo yields an empty list instead.
    notes = dialog.Memo1->toPlainText().split(u'\n');
    if (dialog.Memo1->toPlainText().isEmpty())
        notes.clear();
    return true;
}
