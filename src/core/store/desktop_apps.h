// The desktop application that opens a MIME type, found through the desktop entries and mimeapps.list
// files of the XDG folders, and the command lines that start it (or an editor the user named) on a file.
#pragma once

#include <QString>
#include <QStringList>

// The desktop entry (.desktop file path) of the default application for a MIME type: the
// "[Default Applications]" then "[Added Associations]" of every mimeapps.list ($XDG_CONFIG_HOME,
// $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications, $XDG_DATA_DIRS/applications, in that order), then any
// entry whose MimeType= names the type; then the same for the type's other names (its canonical name and
// aliases, as shared-mime-info knows them). Empty when none is found.
QString DesktopEntryForMimeType(const QString &mime_type);
// The program and its arguments for opening file with a desktop entry: its Exec= line split as desktop
// entries quote it, %f %F %u %U replaced by the one file argument (appended when the line has none),
// %i %c %k dropped, %% a plain "%". Empty when the entry has no usable Exec= line.
QStringList DesktopEntryCommand(const QString &desktop_file, const QString &file);
// An editor command ("gimp -n", say) split into arguments, with the file as its last argument. Empty
// for an empty command.
QStringList EditorCommand(const QString &command, const QString &file);
// The desktop's own opener for a file: xdg-open, else "gio open"; empty when neither is installed. It
// hands the file on and ends, so the application it starts cannot be watched.
QStringList DesktopOpener(const QString &file);
