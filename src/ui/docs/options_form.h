// Window Toptions: "Options" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/shell/lang_dialog.h"

class Toptions : public xLangDialog
{
    Q_OBJECT
public:
    explicit Toptions(QWidget *parent = nullptr);
};
