// Window TAbout: the About dialog: the product's name and version, the libraries in use, an "OK" button.
// Created once at start-up and shown by the Help menu's "&About PVX..." command.
#pragma once

#include "ui/shell/lang_dialog.h"

class TAbout : public xLangDialog
{
    Q_OBJECT
public:
    explicit TAbout(QWidget *parent = nullptr);
};
