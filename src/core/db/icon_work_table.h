// doc_icon_work, a derived table beside the seven: the documents stored with their kind's icons whose own
// icons (a PDF's first page, a photo's picture) are still to be drawn from their content. Its creation and
// every statement on it.
#pragma once

#include <QList>

class xDbLink;

// Creates the table when it is missing (a migration); throws xError when it cannot be made. Drop ignores
// errors (it may not exist).
void EnsureIconWorkTable(xDbLink &link);
void DropIconWorkTable(xDbLink &link);
bool HasIconWorkTable(xDbLink &link);

// Notes that the document's icons are still to be drawn; called inside the transaction that stores it.
void NoteIconsLater(xDbLink &link, int doc_id);
// The documents of the database whose icons are still to be drawn (none without the table).
QList<int> IconsStillToDraw(xDbLink &link);
// Takes the document's note away (another program drawing for the same database then leaves it alone);
// false when it had none.
bool TakeIconWork(xDbLink &link, int doc_id);
