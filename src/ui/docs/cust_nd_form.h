// Window Tcust_nd: "New document" (created once at start-up and reused): the class of a new document,
// chosen among the classes an installed application handles, its name and its notes.
#pragma once

#include "ui/shell/lang_dialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class xClassList;
struct xDocClass;

class Tcust_nd : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tcust_nd(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    xClassList *ListBox1 = nullptr; // the classes
    QLabel *Label2 = nullptr;
    QLineEdit *Edit1 = nullptr; // name
    QLabel *Label3 = nullptr;
    QPlainTextEdit *Memo1 = nullptr; // notes
    QPushButton *Button1 = nullptr;  // OK
    QPushButton *Button2 = nullptr;  // Cancel

    // What each showing starts with: the default name, no notes, the classes found afresh with the first
    // one selected and the focus in their list.
    void Prepare();

    // The dialog's result after OK.
    const xDocClass *SelectedClass() const;
    QString DocumentName() const;
    QString Notes() const;

signals:
    // F1: the manual.
    void HelpRequested();

private:
    void OkClick();
};

// Shows the dialog, prepared; false on Cancel, else the chosen class (never null), the name and the notes.
bool AskNewDocumentClass(Tcust_nd &dialog, const xDocClass *&cls, QString &name, QString &notes);
