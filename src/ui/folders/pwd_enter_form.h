// Folder password dialog Tpwd_enter ("Enter Password"); it keeps its designed texts (no language file texts).
// For now only the window itself: its controls come with the folder password commands.
#pragma once

#include <QDialog>

class Tpwd_enter : public QDialog
{
    Q_OBJECT
public:
    explicit Tpwd_enter(QWidget *parent = nullptr);
};
