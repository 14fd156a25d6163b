// Whether a working file is still in use by some program: held open by a process (a scan of /proc) or
// marked by an office application's lock file.
#pragma once

#include <QString>

// True when some process holds the file open (a scan of /proc/*/fd), other than this one.
bool FileHeldOpen(const QString &path);
// True when an office lock file ".~lock.<name>#" beside the file says it is open: the lock names another
// machine, or this machine and a LibreOffice process of this user on the profile the lock names still
// runs. LibreOffice's lock names the user, the machine and the profile, not the process: a lock left by an
// application that crashed (no process of its profile left) does not count.
bool OfficeLockHeld(const QString &path);
// Whether a LibreOffice process (soffice, soffice.bin, oosplash) of this user runs on the profile (a
// file: address; its own -env:UserInstallation=, else ~/.config/libreoffice/4); any profile when empty.
bool OfficeProcessRunning(const QString &profile = QString());
