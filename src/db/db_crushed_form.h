// Window Tdb_crushed.
#pragma once

#include <QDialog>

// QDialog subclass with only a constructor; adds no signals or slots.
class Tdb_crushed : public QDialog
{
    Q_OBJECT
public:
    explicit Tdb_crushed(QWidget *parent = nullptr);
};
