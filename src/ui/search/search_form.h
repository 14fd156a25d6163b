// Window Tsearch_form: "Search" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/shell/lang_dialog.h"

class Tsearch_form : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tsearch_form(QWidget *parent = nullptr);
};
