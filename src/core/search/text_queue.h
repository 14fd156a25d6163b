// Text extraction in the background: the one entry point every path that stores or replaces a document's
// content calls (import, edit write-back, paste, scan, restore), and the indexer that does the work.
#pragma once

#include "core/db/doc_worker.h"
#include "core/search/extract_batch.h"

#include <QList>
#include <QString>

class xDbLink;

// The documents' content was stored or replaced: their old text is dropped at once (so it never answers
// for the new content) and the indexer of this database, when the program runs one, extracts the new text
// in the background. Without an indexer the next search that needs the text extracts it. Call it after
// the transaction that stored the content has committed. Never throws.
void QueueTextExtraction(xDbLink &link, const QList<int> &doc_ids);

// Extracts queued documents' texts on a thread of its own with its own connection to the database, one
// helper batch at a time. One indexer per open database; QueueTextExtraction finds it by the database's
// location. While a text recognizer runs for the database, a PDF's pages without text of their own are
// recognised in its languages, and queued pictures are handed to it (QueueTextRecognition).
class xTextIndexer : public xDocumentWorker
{
public:
    // db_type 1: location is the local database's folder; 2: a connection string.
    xTextIndexer(int db_type, const QString &location);
    // Stops the work in progress (what was extracted stays) and waits for the thread.
    ~xTextIndexer() override;

private:
    void Work(xDbLink &link, const QList<int> &doc_ids) override;
    // A failure goes to the log; the next search that needs the texts extracts them.
    void WorkFailed(const QList<int> &doc_ids, const QString &message) override;
};

// The limits of extraction in the background (the indexer, and PDFs the recognizer hands on): less
// processor time per document than a search the user waits for.
xExtractLimits BackgroundExtractLimits();
