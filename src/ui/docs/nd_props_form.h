// Window Tnd_props: "New Document Properties" (created once at start-up and reused): the name and the
// notes of a document about to be created.
#pragma once

#include "ui/shell/lang_dialog.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class Tnd_props : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tnd_props(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr; // document name
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr; // notes
    QPushButton *Button1 = nullptr;  // OK
    QPushButton *Button2 = nullptr;  // Cancel

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OkClick();
};

// Shows the dialog with the default name and no notes. False when the user cancels; otherwise true with
// the name (the default one should it be empty) and the lines of the notes.
bool AskNewDocumentProperties(Tnd_props &dialog, QString &name, QStringList &notes);
