// Window Tdts_form: "Select Folder" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/lang_dialog.h"

class Tdts_form : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdts_form(QWidget *parent = nullptr);
};
