// Window Tbup_create: "Create Backup" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/shell/lang_dialog.h"

class Tbup_create : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tbup_create(QWidget *parent = nullptr);
};
