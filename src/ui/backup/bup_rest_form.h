// Window Tbup_rest: "Restore Database from Backup" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/shell/lang_dialog.h"

class Tbup_rest : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tbup_rest(QWidget *parent = nullptr);
};
