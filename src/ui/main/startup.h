// Start-up steps of the desktop program that follow the creation of its windows: the files named on the
// command line and the first-start wizard. main() calls them; they are here so tests can reach them.
#pragma once

#include <QStringList>

class Tmain_form;

// Opens the database, lets the user choose the folder that receives the files named on the command line,
// imports each of them and leaves that folder selected for the window.
void ImportArgFiles(Tmain_form &main_form, const QStringList &files);

// The first-start wizard, when the setting "first_start" asks for it: on "Next" the configuration wizard
// and the import wizard as ticked, with the database opened between them. Afterwards "first_start" is
// the opposite of "Don't show this dialog on next start", whichever way the wizard was closed.
void RunFirstStartWizard(Tmain_form &main_form);
