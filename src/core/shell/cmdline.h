// The desktop program's command line: the hidden-run switch and the names of files to import.
// The command line is one text, as the original program received it.
#pragma once

#include <QString>
#include <QStringList>

// True when "/AUTOMATION" occurs anywhere in the command line, in any case.
bool HasAutomationSwitch(const QString &cmdline);

// Splits the command line into file names. A line made only of double-quoted names separated by single
// spaces ("a b.docx" "c d") gives those names as they are. Any other line is scanned by the old rule:
// double quotes are dropped; a space ends a name only when the character four or five places before it is
// a point (the name ends in a 3- or 4-character extension); the name in progress at the end is added too,
// even when empty.
QStringList SplitArgFiles(const QString &cmdline);

// The files named on the desktop program's command line (the arguments after the program name): each
// argument is one file name, as a file manager hands them over ("Minutes 14.06.2024 club.odt" stays
// whole). Only a single argument that holds several quoted names (a launcher that passed the whole line as
// one argument) is split with SplitArgFiles. "/AUTOMATION" and empty arguments name no file.
QStringList ArgFiles(const QStringList &args);

// Rebuilds the one-line command line from the arguments after the program name (QCoreApplication::arguments()
// without its first entry) so that SplitArgFiles gives each argument back as one file name: joined by single
// spaces with an argument holding a space wrapped in double quotes, as before, when the old rule splits that
// line back into the same names; else every argument in double quotes. An argument that itself holds double
// quotes (several quoted names in one argument) stays a quoted list and is split by the old rule.
QString JoinCommandLine(const QStringList &args);
