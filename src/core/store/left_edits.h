// Edits left by runs that ended before the edit did: found at the next start in the folders of ended
// runs' edits (the state folder, so a reboot keeps them), written back into the database or discarded.
#pragma once

#include <QList>
#include <QString>

class xOleDocSaver;

// A working file of an edit whose program ended before the edit did (killed, crashed, ended without the
// question), with what is needed to write it back.
struct xLeftEdit
{
    QString folder;    // the ended run's working folder
    QString work_file; // the edited file
    QString caption;   // its name as shown
    QString database;  // where the document lives (a connection string with passwords masked)
    int doc_id = 0;
    qint64 work_time = 0; // the file's time when it was handed to the editor
};

// Marks a working folder as this process's (process id, its start time, the boot): a later start takes
// the folder for an ended run's once that process is gone, also after a reboot that reused its id.
void WriteOwnerRecord(const QString &folder);
// Whether the process an owner record names still runs.
bool OwnerRunning(const QString &folder);

// Folders of edits (EditsFolder) and working folders (in the temporary folder) of runs that have ended
// (their owner process is gone): edits whose file was changed after it was handed out are returned, to be
// offered for writing back; every other leftover is removed. Folders of running programs are left alone.
QList<xLeftEdit> SweepWorkingFolders();
// The database location as the edit records name it (passwords masked), to match a left edit with the
// open database.
QString EditRecordDatabase(const xOleDocSaver &saver);
// Writes a left edit back into the store's database and removes it. Throws xError (the row is locked,
// the file is no JPEG ...), leaving it in place.
bool WriteBackLeftEdit(xOleDocSaver &saver, const xLeftEdit &edit);
// Removes a left edit's file and record (and its folder once nothing is left in it).
void DiscardLeftEdit(const xLeftEdit &edit);
