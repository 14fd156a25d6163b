// The import of a found-documents tree (the wizard's and folioquell-cli's) and of pasted files and folders:
// the walk in tree order, the pause and stop between items, and the sink that creates folders and stores.
#pragma once

#include "core/import/import_scan.h"
#include "core/store/doc_create.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// Pause and stop of a walk, shared between the thread that walks and the one that asks to stop. The walk
// asks Proceed() before every folder and file; the item in flight is always finished.
class xImportControl
{
public:
    void Pause();
    void Resume();
    // Also ends a pause.
    void RequestStop();
    bool StopRequested() const { return stop_.load(); }
    // Waits while paused; false once a stop has been requested.
    bool Proceed();
    // The flag alone, for a signal handler (storing true into it is all a handler may do).
    std::atomic<bool> &StopFlag() { return stop_; }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool paused_ = false;
};

// Where the walk's work goes. The walk calls it from its own thread; an implementation serves each call on
// the thread that owns the database, and returns only when the call is done.
class xImportSink
{
public:
    virtual ~xImportSink() = default;
    // Makes a database folder named name below parent (0 or less: the top level) and returns its
    // identifier. Throws xError.
    virtual int CreateFolder(int parent, const QString &name) = 0;
    // Stores a prepared file as a document of the folder and returns its identifier. Throws xError.
    virtual int StoreDocument(xPreparedDocument &doc, int folder) = 0;
    // A file could not be imported; the walk goes on with the next item.
    virtual void FileFailed(const QString &path, const QString &message) = 0;
    // The file is about to be imported: done counts it, found is the tree's found_count (0 for a paste).
    virtual void FileStarted(const QString &path, int done, int found);
    virtual void FileImported(int id, const QString &path);
    // The file is done with (imported or failed).
    virtual void FileFinished(int done, int found);
    // A folder made for a pasted folder received nothing: it is removed again (when the user agrees).
    // Returns whether it is gone.
    virtual bool RemoveEmptyFolder(int id);
};

class xDocDatabase;

// The work of a sink done on the calling thread's database: folders by CreateFolderRecord, documents by
// StorePreparedDocument, and a pasted folder that received nothing deleted without a question.
// Folder names longer than the engine's folder name column are shortened to fit (FitFolderName).
class xDatabaseImportSink : public xImportSink
{
public:
    xDatabaseImportSink(xDocDatabase &db, xDocTarget &target, QString notes = {});
    int CreateFolder(int parent, const QString &name) override;
    int StoreDocument(xPreparedDocument &doc, int folder) override;
    bool RemoveEmptyFolder(int id) override;

protected:
    xDocDatabase &db_;
    xDocTarget &target_;
    QString notes_;
};

// The longest folder name the database's folders.f_name column keeps (servers refuse longer ones), or 0
// when the engine keeps any length (SQLite).
int FolderNameLimit(const xDocDatabase &db);
// A folder name cut to limit characters (0: unchanged). A path keeps its end ("…/Work/2023"), where the
// folders differ; any other name keeps its start.
QString FitFolderName(const QString &name, int limit);

struct xImportOptions
{
    bool compress = false;    // the "use_compression" setting
    QRect bounds;             // an embedded object's stored rectangle
    bool icons_later = false; // PDF and photo icons drawn afterwards (the database has doc_icon_work)
};

struct xImportResult
{
    int done = 0; // files taken, imported or not
    int imported = 0;
    int failed = 0;
    bool stopped = false;
    QString folder_error; // why the walk ended early: a folder could not be created
    QList<int> folders;   // folders made for the roots, or for pasted folders, that remain
    QList<int> documents; // identifiers in the order they were issued
};

// The walk of xImpThread: for every root, in order, a database folder named by the root's text below
// dest_id, then ImportNode: folder children become sub-folders, file children documents, in tree order.
// Each root leaves the tree once imported. A folder that cannot be created ends the walk (folder_error).
xImportResult ImportTree(xImportTree &tree, int dest_id, const xImportOptions &options, xImportSink &sink,
                         xImportControl &control);

// Whether a file is a document type (DocumentKindOfFile gives a kind).
using xIsDocumentFile = std::function<bool(const QString &file_name)>;

// The import of a pasted file list into folder: a folder becomes a database folder named by its full path
// holding its tree (ImportFolderTree), a file of a document type a document; other files are skipped.
// A folder that received nothing is removed again through the sink. Hidden entries are left out.
xImportResult ImportPastedFiles(const QStringList &paths, int folder, const xImportOptions &options,
                                const xIsDocumentFile &is_document, xImportSink &sink,
                                xImportControl &control);
