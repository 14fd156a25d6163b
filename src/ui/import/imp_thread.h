// The import worker xImpThread: an import walk off the window's thread, whose folder creations, document
// writes, dialog changes and questions are each served on the GUI thread while the walk waits.
#pragma once

#include "core/import/import_walk.h"
#include "core/shell/background.h"
#include "core/shell/errors.h"

#include <functional>
#include <optional>

class Timp_progr;
class QWidget;
class xDocDatabase;

// An import walk to run: ImportTree or ImportPastedFiles bound to what they import.
using xImportWalk = std::function<xImportResult(xImportSink &sink, xImportControl &control)>;

// The walk run in the background (RunInBackground); its end reaches the thread of the object it was
// started for.
class xImpThread
{
public:
    xImpThread(xImportWalk walk, xImportSink &sink, xImportControl &control);

    // Starts the walk; ended() follows on context's thread once it is over (not when the context has gone).
    void Start(QObject *context, std::function<void()> ended);
    // Whether the walk is over and its result is here.
    bool Ended() const { return result_.has_value(); }
    // Waits for the end of a walk whose end the caller cannot wait for otherwise.
    void Finish() { task_.Finish(); }
    // The walk's result once Ended(); rethrows the exception it ended with.
    xImportResult Result()
    {
        if (!result_)
            throw xError(QStringLiteral("The import was broken off before it ended."));
        return result_->Take();
    }

private:
    xImportWalk walk_;
    xImportSink &sink_;
    xImportControl &control_;
    xBackgroundTask task_;
    std::optional<xTaskResult<xImportResult>> result_;
};

// Serves a walk on the GUI thread: folders and documents through the window's database and store, the
// current file and the bar in the progress dialog, an "Import Error" box per failing file and the question
// before an empty pasted folder is removed, both over the dialog. Its calls block until served.
class xDialogImportSink : public xDatabaseImportSink
{
public:
    xDialogImportSink(Timp_progr &dialog, xDocDatabase &db, xDocTarget &target);

    int CreateFolder(int parent, const QString &name) override;
    int StoreDocument(xPreparedDocument &doc, int folder) override;
    void FileFailed(const QString &path, const QString &message) override;
    void FileStarted(const QString &path, int done, int found) override;
    void FileFinished(int done, int found) override;
    bool RemoveEmptyFolder(int id) override;

private:
    template <class Fn> auto OnGuiThread(Fn &&fn);

    Timp_progr &dialog_;
};

// Runs the walk on an xImpThread while the dialog is shown modally, and returns once the worker has ended
// (after a confirmed stop the file in flight is finished first, the dialog showing until then). The database
// is written only on the GUI thread, one call at a time; reading, decoding and encoding files happen on the
// worker.
xImportResult RunImportWithProgress(Timp_progr &dialog, xDocDatabase &db, xDocTarget &target,
                                    const xImportWalk &walk);
