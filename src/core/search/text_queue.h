// Text extraction in the background: the indexer that extracts the texts of documents whose content was
// stored or replaced (AnnounceStoredContent, core/store/content_stored), and the listener it registers.
#pragma once

#include "core/db/doc_worker.h"
#include "core/search/extract_batch.h"

#include <QList>
#include <QString>

class xDbLink;

// Makes the announcements of stored content (AnnounceStoredContent, AnnounceStoredPictures) reach the
// indexer and the text recognizer working for the database. Called by both when they are made; once is
// enough for the run.
void ListenForStoredContent();

// Extracts queued documents' texts on a thread of its own with its own connection to the database, one
// helper batch at a time; first those of the documents stored since their text was last made (none was
// extracted yet). One indexer per open database; AnnounceStoredContent finds it by the database's location.
// While a text recognizer runs for the database, a PDF's pages without text of their own are recognised in
// its languages, and queued pictures are handed to it (QueueTextRecognition).
class xTextIndexer : public xDocumentWorker
{
public:
    // location is the local database's folder, or a server's connection string.
    xTextIndexer(DataSourceType db_type, const QString &location);
    // Stops the work in progress (what was extracted stays) and waits for the thread.
    ~xTextIndexer() override;

private:
    void Work(xDbLink &link, const QList<int> &queued) override;
    // A failure goes to the log; the next search that needs the texts extracts them.
    void WorkFailed(const QList<int> &doc_ids, const QString &message) override;
};

// The limits of extraction in the background (the indexer, and PDFs the recognizer hands on): less
// processor time per document than a search the user waits for.
xExtractLimits BackgroundExtractLimits();
