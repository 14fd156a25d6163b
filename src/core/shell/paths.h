// Well-known folders of the program.
#pragma once

#include <QString>

// Directory of the running program (with no trailing separator).
QString ProgramDir();
// The user's data folder for Folioquell (QStandardPaths::AppDataLocation), created when missing.
QString UserDataDir();

// Where the working files of external edits live: $XDG_STATE_HOME/Folioquell/edits (~/.local/state when the
// variable is not set), created owner-only (0700). It survives a reboot, so an edit left by a run that was
// killed is still there to be offered at the next start. Throws nothing; empty when it cannot be made.
QString EditsFolder();

// The folder of the HTML manual ("help"): beside the program, else in the program's data folders, where the
// package installs it.
inline constexpr const char *kManualFolder = "help";
// The manual's page (a file name inside the manual's folder) where it is found first; empty when none is.
QString FindManualPage(const QString &page);

// Sets the organisation and application names that the settings and data folders are derived from.
// Both executables call it first thing.
void InitApplicationIdentity();
