// Window Tcust_nd: "New document" (created once at start-up and reused).
// For now only the window itself: its controls come with the feature that uses it.
#pragma once

#include "ui/shell/lang_dialog.h"

class Tcust_nd : public xLangDialog
{
    Q_OBJECT
public:
    explicit Tcust_nd(QWidget *parent = nullptr);
};
