// folioquell-cli import --recursive: disk folders imported as the import wizard imports them, each folder
// becoming a database folder with its tree, without questions.
#pragma once

#include "app/cli/cli.h"

// Imports the folders named by ctx.args below folder_id (0 or less: the top level), files filtered by the
// document types (--types narrows them). Prints "id<TAB>path" per document on out, failures on err, and a
// progress line on err when that is a terminal. Returns 0, 1 when any file or folder failed, 130 when
// stopped by Ctrl+C (after the file in flight; everything imported so far stays).
int RunRecursiveImport(xCliContext &ctx, int folder_id, const QString &notes, bool compress);
