// Window Tdel_warn: "Warning" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/lang_dialog.h"

class Tdel_warn : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tdel_warn(QWidget *parent = nullptr);
};
