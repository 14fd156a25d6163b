// Window Tdel_warn: "Warning" (created once at start-up and reused): a document to be deleted is placed
// in several folders; the user removes the one reference or the whole document, or cancels.
#pragma once

#include "core/db/doc_refs_ops.h"
#include "ui/shell/lang_dialog.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class Tdel_warn : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdel_warn(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // only the reference from the current folder
    QRadioButton *RadioButton2 = nullptr; // the document with all its references
    QPushButton *Button1 = nullptr;       // "Ok"
    QPushButton *Button2 = nullptr;       // "Cancel"

    // Shows the question with the label text; the first choice is preselected every time.
    xDocDeletion Ask(const QString &text);
};
