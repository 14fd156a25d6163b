// Well-known folders of the program.
#pragma once

#include <QString>

// Directory of the running program (with no trailing separator).
QString ProgramDir();
// The user's data folder for Folioquell (QStandardPaths::AppDataLocation), created when missing.
QString UserDataDir();

// The folder of the HTML manual ("help"): beside the program, else in the program's data folders, where the
// package installs it.
inline constexpr const char *kManualFolder = "help";
// The manual's page (a file name inside the manual's folder) where it is found first; empty when none is.
QString FindManualPage(const QString &page);

// Sets the organisation and application names that the settings and data folders are derived from.
// Both executables call it first thing.
void InitApplicationIdentity();
