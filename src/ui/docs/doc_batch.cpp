// Several documents at once: progress after a second, Cancel between documents, failures in one box.
#include "ui/docs/doc_batch.h"

#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "ui/shell/message_box.h"

#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace {

// More failures than this are counted, not listed.
constexpr int kListedFailures = 15;

} // namespace

QString DocumentCountText(qsizetype count)
{
    // E.g. 1 gives "1 document", 12 gives "12 documents" and 0 gives "0 documents".
    return count == 1 ? u"1 document"_s : u"%1 documents"_s.arg(count);
}

xBatchResult RunDocumentBatch(QWidget *owner, const QString &progress_text, const QString &what,
                              const QList<xBatchDoc> &docs,
                              const std::function<void(const xBatchDoc &)> &step)
{
    xBatchResult result;
    // The range runs from 0 to the number of documents; the value is how many have been handled so
    // far.
    QProgressDialog progress(progress_text, u"Cancel"_s, 0, int(docs.size()), owner);
    progress.setObjectName(u"batch_progress"_s);
    progress.setWindowTitle(u"Folioquell"_s);
    progress.setWindowModality(Qt::WindowModal);
    // The window appears only if the work looks likely to take more than a second, so quick
    // batches show nothing.
    progress.setMinimumDuration(1000);
    // Reaching the maximum neither resets nor closes the window; close() after the loop does that.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    QStringList failures;
    QString first_error;
    for (qsizetype i = 0; i < docs.size(); ++i) {
        // Cancel is checked only between documents, so a step that has started always finishes.
        if (progress.wasCanceled()) {
            result.stopped = true;
            break;
        }
        const xBatchDoc &doc = docs.at(i);
        progress.setLabelText(progress_text + u"\n"_s + doc.name);
        try {
            // Only xError is caught; it counts as a failure, and the loop goes on with the next
            // document.
            step(doc);
            ++result.done;
        } catch (const xError &e) {
            ++result.failed;
            if (first_error.isEmpty())
                first_error = e.message();
            // After 15 failures, later ones are only counted: e.g. 20 failures list 15 lines and
            // end with "... and 5 more".
            if (failures.size() < kListedFailures)
                failures.append(u"%1: %2"_s.arg(doc.name, e.message()));
        }
        progress.setValue(int(i) + 1);
    }
    progress.close();
    if (result.failed == 0)
        return result;
    // A batch of one document shows just its error, with no list around it.
    if (docs.size() == 1) {
        MsgBox::Error(owner, first_error);
        return result;
    }
    QString text =
        u"%1 of %2 could not be %3:\n\n"_s.arg(result.failed).arg(DocumentCountText(docs.size()), what) +
        failures.join(u'\n');
    if (result.failed > failures.size())
        text += u"\n... and %1 more"_s.arg(result.failed - failures.size());
    MsgBox::Warning(owner, LangString(1002), text);
    return result;
}
