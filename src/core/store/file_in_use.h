// Whether a working file is still in use by some program: held open by a process (a scan of /proc) or
// marked by an office application's lock file.
#pragma once

#include <QString>

// True when some process holds the file open (a scan of /proc/*/fd), other than this one.
bool FileHeldOpen(const QString &path);
// True when an office lock file ".~lock.<name>#" lies beside the file.
bool OfficeLockFilePresent(const QString &path);
