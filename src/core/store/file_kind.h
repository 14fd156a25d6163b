// The document name taken from an imported file's path; the file's kind (KindOfFile) comes with it.
#pragma once

#include "core/db/kinds.h"

#include <QString>

// The document name of an imported file: its file name (after the last "/") up to, not including, its
// last "."; the whole file name when it has no "." or when the name would be empty (".profile").
QString DocumentNameFromPath(const QString &path);
