// Folder password dialog Tpwd_set ("Set Password"); it keeps its designed texts (no language file texts).
// For now only the window itself: its controls come with the folder password commands.
#pragma once

#include <QDialog>

class Tpwd_set : public QDialog
{
    Q_OBJECT
public:
    explicit Tpwd_set(QWidget *parent = nullptr);
};
