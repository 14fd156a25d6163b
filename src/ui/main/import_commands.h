// The main window's import of single files: the Import command (a file dialog filtered by the document
// types) and the import of one named file for the other creation paths; each file that fails gets its
// own "Import Error" box and the others go on.
#pragma once

#include <QObject>
#include <QString>

class BusyScope;
class QWidget;
class xDocListPane;
class xMainActions;
class xWorkspace;

class xImportCommands : public QObject
{
    Q_OBJECT
public:
    xImportCommands(xWorkspace &workspace, xMainActions &actions, xDocListPane &list, QWidget *window);

    // Asks for files and imports them into the folder, from the last chosen to the first; then the
    // window lists the folder again (DocumentsAdded).
    void ImportExecute(int folder_id);
    // Imports one file into the folder and returns its identifier; on failure closes busy (when given),
    // shows "Import Error" over owner (the window when none) and returns 0.
    int AddDocumentFromFile(const QString &path, const QString &notes, int folder_id,
                            BusyScope *busy = nullptr, QWidget *owner = nullptr);
    void ShowImportError(const QString &path, const QString &message, QWidget *owner = nullptr);

signals:
    void DocumentsAdded();

private:
    xWorkspace &ws_;
    xMainActions &actions_;
    xDocListPane &list_;
    QWidget *window_;
};
