// Message boxes and file dialogs of the whole program, in one place so that tests can answer them.
// A queued answer (or file name list) is taken instead of showing the window; every box shown is recorded.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace MsgBox {

// One box as the program asked for it (recorded whether it was shown or answered from the queue).
struct Record
{
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

// The last file dialog the program asked for: its caption, the folder or file name proposed, its filters.
struct FileDialogRecord
{
    QString caption;
    QString dir;
    QString filter;
};

// Shows a message box and returns the button chosen. With a queued answer the box is not shown.
QMessageBox::StandardButton Show(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                 const QString &text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// Warning icon, one "OK" button.
void Warning(QWidget *parent, const QString &caption, const QString &text);
// The program's standard error display: the error's message, captioned with the product name.
void Error(QWidget *parent, const QString &text);
// A question with the given buttons (default: Yes and No), question icon.
QMessageBox::StandardButton Question(QWidget *parent, const QString &caption, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                            QMessageBox::No,
                                     QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// File dialogs; an empty result means the user cancelled.
QString OpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QStringList OpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// The same with the entry of filter (";;"-separated) shown first in *selected_filter (it receives the one
// chosen) and the dialog's options.
QStringList OpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                          QString *selected_filter, QFileDialog::Options options);
QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
// The same reporting the filter the user chose in *selected_filter (preset: the entry shown first). Answered
// from the queue, the chosen filter is the first entry whose patterns match the queued name, else the preset.
QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     QString *selected_filter);
QString ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir);

// Test hooks. Answers and file name lists are taken first in, first out; an empty list answers a file
// dialog as cancelled. In unattended mode a box or dialog without a queued answer is not shown either:
// a box answers with its default button (else its first), a file dialog as cancelled.
// Modal windows of the program are run through Exec: a queued handler gets the dialog (to fill it in or press
// its buttons) and its return value is taken as the dialog's result instead of showing it; in unattended mode
// a dialog without a handler is not shown and answers QDialog::Rejected.
int Exec(QDialog *dialog);
void QueueDialog(std::function<int(QDialog *)> handler);
void QueueAnswer(QMessageBox::StandardButton answer);
void QueueFileNames(const QStringList &names);
void SetUnattended(bool on);
const QList<Record> &Recorded();
const FileDialogRecord &LastFileDialog();
void ClearHooks(); // drops queued answers and the record, leaves unattended mode off

} // namespace MsgBox
