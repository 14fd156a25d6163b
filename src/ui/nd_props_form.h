// Window Tnd_props: "New Document Properties" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/lang_dialog.h"

class Tnd_props : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tnd_props(QWidget *parent = nullptr);
};
