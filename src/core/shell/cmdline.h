// The desktop program's command line: the hidden-run switch, the options every Linux program answers
// (--help, --version) and the names of files to import.
#pragma once

#include <QString>
#include <QStringList>

// True when one of the arguments is exactly "/AUTOMATION", in any case; a path that merely holds the word
// ("~/Automation/offer.pdf") is a file name.
bool HasAutomationSwitch(const QStringList &args);

// Splits the command line into file names. A line made only of double-quoted names separated by single
// spaces ("a b.docx" "c d") gives those names as they are. Any other line is scanned by the old rule:
// double quotes are dropped; a space ends a name only when the character four or five places before it is
// a point (the name ends in a 3- or 4-character extension); the name in progress at the end is added too,
// even when empty.
QStringList SplitArgFiles(const QString &cmdline);

// The files named on the desktop program's command line (the arguments after the program name): each
// argument is one file name, as a file manager hands them over ("Minutes 14.06.2024 club.odt" stays
// whole). Only a single argument that holds several quoted names (a launcher that passed the whole line as
// one argument) is split with SplitArgFiles. "/AUTOMATION", the options and empty arguments name no file;
// after "--" every argument is a file name.
QStringList ArgFiles(const QStringList &args);

// What the desktop program was asked for, read from the arguments after the program name.
struct xDesktopCommandLine
{
    bool help = false;       // -h, --help: the usage, then the end
    bool version = false;    // --version: the version, then the end
    bool automation = false; // "/AUTOMATION": a hidden run
    QStringList files;       // files to import
    QString error;           // an unknown option; the program says so and ends with status 2
};
xDesktopCommandLine ParseDesktopCommandLine(const QStringList &args);

// The text --help prints (translated when a translation is installed).
QString DesktopUsageText();
