// Work on several documents at once, as every multi-document command does it: one step per document (each
// its own transaction), a progress window once the work takes longer than a second (Cancel stops before
// the next document), and what failed said at the end in one box.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

struct xBatchDoc
{
    int doc_id = 0;
    QString name; // as the list shows it, for the progress and the failures
};

struct xBatchResult
{
    int done = 0;   // steps that succeeded
    int failed = 0; // steps that threw xError
    bool stopped = false;
};

// Runs step for each document in order. progress_text names the work ("Deleting documents..."); the box at
// the end says "<failed> of <count> documents could not be <what>:" with each document's name and reason.
// Nothing is shown for a single document that fails: its error goes to the window's error display as before.
xBatchResult RunDocumentBatch(QWidget *owner, const QString &progress_text, const QString &what,
                              const QList<xBatchDoc> &docs,
                              const std::function<void(const xBatchDoc &)> &step);

// "12 documents", "1 document".
QString DocumentCountText(qsizetype count);
