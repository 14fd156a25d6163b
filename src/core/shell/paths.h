// Well-known folders of the program.
#pragma once

#include <QString>

// Directory of the running program (with no trailing separator).
QString ProgramDir();
// The user's data folder for Folioquell (QStandardPaths::AppDataLocation), created when missing.
QString UserDataDir();

// Sets the organisation and application names that the settings and data folders are derived from.
// Both executables call it first thing.
void InitApplicationIdentity();
