// Window Twait_rec.
#pragma once

#include <QDialog>

// QDialog subclass with only a constructor; adds no signals or slots.
class Twait_rec : public QDialog
{
    Q_OBJECT
public:
    explicit Twait_rec(QWidget *parent = nullptr);
};
