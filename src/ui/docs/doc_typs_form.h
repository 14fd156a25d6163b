// Window Tdoc_typs: "Document Type" (created once at start-up and reused): the class chooser of the
// Options dialog's "Add...", listing the classes an installed application handles.
#pragma once

#include "core/store/ico_format.h"
#include "ui/shell/lang_dialog.h"

class QPushButton;
class xClassList;
struct xDocClass;

class Tdoc_typs : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdoc_typs(QWidget *parent = nullptr);

    xClassList *ListBox1 = nullptr;
    QPushButton *Button1 = nullptr; // OK
    QPushButton *Button2 = nullptr; // Cancel

    // Finds the classes afresh (each showing starts with it).
    void Prepare();

    // The chosen class after OK, and the icons it was listed with.
    const xDocClass *SelectedClass() const;
    IconPair SelectedIcons() const;

private:
    void OkClick();
};

// Shows the dialog, prepared; the chosen class (and the icons it was listed with), or nullptr on Cancel.
const xDocClass *ChooseDocumentClass(Tdoc_typs &dialog, IconPair *icons);
