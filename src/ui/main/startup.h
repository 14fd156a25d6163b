// Start-up steps of the desktop program that follow the creation of its windows: the files named on the
// command line and the first-start wizard. main() calls them; they are here so tests can reach them.
#pragma once

#include <QList>
#include <QStringList>

class Tmain_form;

// Opens the database, lets the user choose the folder that receives the files named on the command line,
// imports each of them and leaves that folder selected for the window.
void ImportArgFiles(Tmain_form &main_form, const QStringList &files);
// What an import of named files did: the folder chosen (0 when the user cancelled) and the new documents.
struct xArgImport
{
    int folder = 0;
    QList<int> documents;
};
// The folder chooser for the files, then the import of each into the chosen folder, as the start-up
// import does it (the database must be open).
xArgImport ImportIntoChosenFolder(Tmain_form &main_form, const QStringList &files);

// The first-start wizard, when the setting "first_start" asks for it: on "Next" the configuration wizard
// and the import wizard as ticked, with the database opened between them. Afterwards "first_start" is
// the opposite of "Don't show this dialog on next start", whichever way the wizard was closed.
void RunFirstStartWizard(Tmain_form &main_form);
