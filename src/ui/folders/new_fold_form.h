// Window Tnew_fold: "New Folder" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/shell/lang_dialog.h"

class Tnew_fold : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tnew_fold(QWidget *parent = nullptr);
};
