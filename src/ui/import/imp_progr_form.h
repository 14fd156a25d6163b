// Window Timp_progr: "Import Progress", made for each import: the current file with its icon, the share
// done, and "Cancel", which pauses the import while it asks whether to stop.
#pragma once

#include "ui/shell/lang_dialog.h"

#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class xImportControl;

class Timp_progr : public xLangDialog
{
    Q_OBJECT
public:
    explicit Timp_progr(QWidget *parent = nullptr);

    QLabel *Label2 = nullptr;             // "Importing:"
    QLabel *Image1 = nullptr;             // the current file's small icon
    QLabel *Label1 = nullptr;             // the current file's full path
    QProgressBar *ProgressBar1 = nullptr; // 0 to 100
    QPushButton *Button1 = nullptr;       // "Cancel"

    // True when the dialog follows the wizard's import; false for pasted files (no bar).
    bool wizard_mode = true;
    // In paste mode, the pasted files being imported.
    QStringList paste_list;
    // The import that "Cancel" pauses and stops.
    xImportControl *control = nullptr;

    // The file now imported: its path, its icon from the icon theme; done counts it.
    void ShowFile(const QString &path, int done);
    // The bar at done * 100 / found.
    void SetProgress(int done, int found);
    // "Cancel": the import pauses while the question is open; "Yes" stops it after the file in flight
    // and closes the dialog with Cancel once that is done, "No" lets it go on.
    void Button1Click();
    // Closing the window or Escape asks like "Cancel".
    void reject() override;
    // Closes the dialog once the import has ended: with OK, with Cancel after a confirmed stop.
    void ImportEnded();

signals:
    // A file was shown (for those who follow the import, tests among them).
    void FileShown(const QString &path, int done);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool ended_ = false;    // closed, or closing
    bool asking_ = false;   // the stop question is open
    bool finished_ = false; // the import ended while the question was open
    bool stopping_ = false; // a stop was confirmed: the file in flight is being finished
};
