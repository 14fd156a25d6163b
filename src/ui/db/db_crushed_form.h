// Window Tdb_crushed ("Exception"): the document database could not be opened; offers the ways out.
#pragma once

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;

class Tdb_crushed : public QDialog
{
    Q_OBJECT
public:
    explicit Tdb_crushed(QWidget *parent = nullptr);

    // The error's message, shown in Memo1.
    void SetMessage(const QString &message);

    // Commands of the window that created the dialog. "Open existing database" and "Create new
    // database" run theirs and close the dialog whatever happened; "Restore database from a backup"
    // closes it only when its command returns true (a backup was restored).
    std::function<void()> on_open_existing;
    std::function<void()> on_create_new;
    std::function<bool()> on_restore;

    // Shows "Convert this database of the Windows program into a new database here" (the database that
    // failed is such a folder); it closes the dialog when convert returns true (converted and opened).
    void OfferConversion(std::function<bool()> convert);

private:
    QPlainTextEdit *memo_ = nullptr;
    QPushButton *convert_button_ = nullptr;
    std::function<bool()> on_convert_;
};
