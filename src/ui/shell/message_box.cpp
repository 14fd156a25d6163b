// Message boxes and file dialogs of the whole program, in one place so that tests can answer them.
// A queued answer (or file name list) is taken instead of showing the window; every box shown is recorded.
#include "ui/shell/message_box.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace MsgBox {

namespace {

// Test state shared by every function in this namespace: queues are consumed first in, first out,
// while recorded only grows until ClearHooks.
struct Hooks
{
    QQueue<QMessageBox::StandardButton> answers;
    QQueue<QStringList> file_names;
    QQueue<std::function<int(QDialog *)>> dialogs;
    QList<Record> recorded;
    FileDialogRecord last_file_dialog;
    bool unattended = false;
};

// A function-local static, built on first use, so the whole process shares one set of hooks.
Hooks &hooks()
{
    static Hooks h;
    return h;
}

// Walks single bits upward from FirstButton to LastButton and returns the lowest one set, so
// Yes|No gives Yes, whose flag value is lower; with no bit set it returns NoButton.
QMessageBox::StandardButton FirstButton(QMessageBox::StandardButtons buttons)
{
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons & bit)
            return QMessageBox::StandardButton(bit);
    return QMessageBox::NoButton;
}

// A queued file name list, or nothing when the real dialog is to be shown. The dialog is recorded either way.
bool TakeFileNames(QStringList *out, const QString &caption, const QString &dir, const QString &filter)
{
    Hooks &h = hooks();
    // Overwritten before the queue is checked, so LastFileDialog describes real dialogs as well as
    // answered ones.
    h.last_file_dialog = {caption, dir, filter};
    if (!h.file_names.isEmpty()) {
        *out = h.file_names.dequeue();
        return true;
    }
    // Unattended with nothing queued: an empty list, which every caller reads as cancelled.
    if (h.unattended) {
        out->clear();
        return true;
    }
    return false;
}

} // namespace

QMessageBox::StandardButton Show(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                 const QString &text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton default_button)
{
    Hooks &h = hooks();
    // Recorded before any answer is taken, so queued and unattended answers appear in Recorded
    // too.
    h.recorded.append({icon, caption, text});
    // A queued answer is returned as it is, even when it is not one of the buttons offered.
    if (!h.answers.isEmpty())
        return h.answers.dequeue();
    if (h.unattended)
        return default_button != QMessageBox::NoButton ? default_button : FirstButton(buttons);

    QMessageBox box(icon, caption, text, buttons, parent);
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    // exec returns the standard button that was clicked.
    return QMessageBox::StandardButton(box.exec());
}

void Warning(QWidget *parent, const QString &caption, const QString &text)
{
    Show(parent, QMessageBox::Warning, caption, text);
}

void Error(QWidget *parent, const QString &text)
{
    Show(parent, QMessageBox::Critical, u"Folioquell"_s, text);
}

QMessageBox::StandardButton Question(QWidget *parent, const QString &caption, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button)
{
    return Show(parent, QMessageBox::Question, caption, text, buttons, default_button);
}

QString OpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QStringList names;
    if (TakeFileNames(&names, caption, dir, filter))
        return names.value(0);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList OpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QStringList names;
    if (TakeFileNames(&names, caption, dir, filter))
        return names;
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QStringList OpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                          QString *selected_filter, QFileDialog::Options options)
{
    QStringList names;
    if (TakeFileNames(&names, caption, dir, filter))
        return names;
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selected_filter, options);
}

QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    QStringList names;
    if (TakeFileNames(&names, caption, dir, filter))
        return names.value(0);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString SaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     QString *selected_filter)
{
    QStringList names;
    // Traced: filter "Text (*.txt);;All (*)" with queued "/tmp/a.TXT" gives file "a.TXT", which
    // matches "*.txt" without regard to case, so "Text (*.txt)" is reported; when nothing matches,
    // *selected_filter keeps its preset.
    if (TakeFileNames(&names, caption, dir, filter)) {
        const QString name = names.value(0);
        const QString file = QFileInfo(name).fileName();
        for (const QString &entry : filter.split(u";;"_s)) {
            // The last parentheses of an entry hold its patterns, so a caption with parentheses
            // earlier in it is passed over; an entry without a pair is skipped.
            const qsizetype open = entry.lastIndexOf(u'('), close = entry.lastIndexOf(u')');
            if (open < 0 || close < open)
                continue;
            for (const QString &pattern :
                 entry.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts)) {
                const auto re = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
                if (re.match(file).hasMatch()) {
                    *selected_filter = entry;
                    return name;
                }
            }
        }
        return name;
    }
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selected_filter);
}

QString ExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    QStringList names;
    // No filter is passed, so the recorded filter is empty.
    if (TakeFileNames(&names, caption, dir, QString()))
        return names.value(0);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

void QueueAnswer(QMessageBox::StandardButton answer)
{
    hooks().answers.enqueue(answer);
}

int Exec(QDialog *dialog)
{
    Hooks &h = hooks();
    // The handler's value stands for the dialog's result and the dialog is never shown.
    if (!h.dialogs.isEmpty())
        return h.dialogs.dequeue()(dialog);
    if (h.unattended)
        return QDialog::Rejected;
    return dialog->exec();
}

void QueueDialog(std::function<int(QDialog *)> handler)
{
    hooks().dialogs.enqueue(std::move(handler));
}

void QueueFileNames(const QStringList &names)
{
    hooks().file_names.enqueue(names);
}

void SetUnattended(bool on)
{
    hooks().unattended = on;
}

const FileDialogRecord &LastFileDialog()
{
    return hooks().last_file_dialog;
}

const QList<Record> &Recorded()
{
    return hooks().recorded;
}

void ClearHooks()
{
    // Resets every hook, including unattended mode, so one test's queued answers cannot reach the
    // next.
    Hooks &h = hooks();
    h.answers.clear();
    h.file_names.clear();
    h.dialogs.clear();
    h.recorded.clear();
    h.last_file_dialog = {};
    h.unattended = false;
}

} // namespace MsgBox
