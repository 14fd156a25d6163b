// Window Tdb_info ("Database Information"): where the open database is, its size and its totals.
#pragma once

#include "core/db/maintenance.h"

#include <QDialog>

class QLabel;
class QPushButton;

class Tdb_info : public QDialog
{
    Q_OBJECT
public:
    explicit Tdb_info(QWidget *parent = nullptr);

    // The figures to show (from xDocDatabase::Information()); call before exec().
    void SetInfo(const xDbInfo &info);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ShowValues();

    xDbInfo info_;
    QLabel *location_ = nullptr;
    QLabel *size_ = nullptr;
    QLabel *documents_ = nullptr;
    QLabel *folders_ = nullptr;
};
