// Window Tdb_info.
#pragma once

#include <QDialog>

// QDialog subclass with only a constructor; adds no signals or slots.
class Tdb_info : public QDialog
{
    Q_OBJECT
public:
    explicit Tdb_info(QWidget *parent = nullptr);
};
