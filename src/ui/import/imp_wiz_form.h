// Window Timp_wiz: "Import Documents" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/shell/lang_dialog.h"

class Timp_wiz : public xLangDialog
{
    Q_OBJECT
public:
    explicit Timp_wiz(QWidget *parent = nullptr);
};
