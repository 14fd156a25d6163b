// Window Tdoc_typs: "Document Type" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/shell/lang_dialog.h"

class Tdoc_typs : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdoc_typs(QWidget *parent = nullptr);
};
