// Identifier counters: the next folder and document identifiers, taken from the counters table.
#pragma once

#include <QString>

class xPVXDataSet;

// The statement of a counters facade.
inline const QString kCountersStatement = QStringLiteral("select * from counters");

// The counters facade holds "select * from counters"; the folder counter is the row named
// "folders_counter" and the document counter the row named "documents_counter" (without those names:
// the first and the second row). Reading and increasing the value is one transaction holding the
// row's lock, so two connections never get the same identifier.
// A local database error gives -1 (the counter is left unchanged); a server error propagates as xError.
int NextFolderId(xPVXDataSet &counters);
int NextDocumentId(xPVXDataSet &counters);

// The engine's message of the last local failure that made NextFolderId or NextDocumentId return -1
// (a lock held by another user, a full disk), for the message that reports it.
QString LastCounterFailure();
