// Splash window Tsplash: a borderless, screen-centred 220x242 picture shown while the program starts.
// It keeps its designed look (no language file texts).
#pragma once

#include <QDialog>

class Tsplash : public QDialog
{
    Q_OBJECT
public:
    explicit Tsplash(QWidget *parent = nullptr);

    // Shows the splash and paints it before returning.
    void ShowNow();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
