// Folder password dialog Tpwd_chng ("Change password"); it keeps its designed texts (no language file texts).
// For now only the window itself: its controls come with the folder password commands.
#pragma once

#include <QDialog>

class Tpwd_chng : public QDialog
{
    Q_OBJECT
public:
    explicit Tpwd_chng(QWidget *parent = nullptr);
};
