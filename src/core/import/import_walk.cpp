// The import walks: a found-documents tree root by root in tree order, and a pasted file list with its
// folders. Files are prepared on the walking thread (a found-documents tree's on worker threads, ahead of
// the walk); the sink stores them where the database lives.
#include "core/import/import_walk.h"

#include "core/db/doc_database.h"
#include "core/db/folder_ops.h"
#include "core/shell/errors.h"
#include "core/store/prepare_pool.h"

#include <QFileInfo>

#include <chrono>

using namespace Qt::StringLiterals;

void xImportControl::Pause()
{
    std::lock_guard lock(mutex_);
    paused_ = true;
}

void xImportControl::Resume()
{
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    wake_.notify_all();
}

void xImportControl::RequestStop()
{
    stop_.store(true);
    Resume();
}

bool xImportControl::Proceed()
{
    std::unique_lock lock(mutex_);
    // The stop flag may also be set without the mutex (by a signal handler), so the wait looks again now
    // and then instead of relying on a notification.
    while (paused_ && !stop_.load())
        wake_.wait_for(lock, std::chrono::milliseconds(100));
    return !stop_.load();
}

void xImportSink::FileStarted(const QString &, int, int) {}
void xImportSink::FileImported(int, const QString &) {}
void xImportSink::FileFinished(int, int) {}
bool xImportSink::RemoveEmptyFolder(int)
{
    return false;
}

int FolderNameLimit(const xDocDatabase &db)
{
    // The width CreateDatabase gives f_name on servers; SQLite does not enforce its declared width.
    return db.db_type() == DataSourceType::Local ? 0 : 30;
}

QString FitFolderName(const QString &name, int limit)
{
    if (limit <= 0 || name.size() <= limit)
        return name;
    if (name.contains(u'/'))
        return QChar(0x2026) + name.right(limit - 1);
    return name.left(limit);
}

xDatabaseImportSink::xDatabaseImportSink(xDocDatabase &db, xDocTarget &target, QString notes)
    : db_(db), target_(target), notes_(std::move(notes))
{
}

int xDatabaseImportSink::CreateFolder(int parent, const QString &name)
{
    return CreateFolderRecord(db_, parent, FitFolderName(name, FolderNameLimit(db_)));
}

int xDatabaseImportSink::StoreDocument(xPreparedDocument &doc, int folder)
{
    return StorePreparedDocument(target_, doc, notes_, folder);
}

bool xDatabaseImportSink::RemoveEmptyFolder(int id)
{
    return DeleteFolderTree(db_, id, true, {});
}

namespace {

QString MessageOf(const std::exception &e)
{
    const auto *x = dynamic_cast<const xError *>(&e);
    return x ? x->message() : QString::fromUtf8(e.what());
}

class xWalk
{
public:
    xWalk(const xImportOptions &options, xImportSink &sink, xImportControl &control, int found)
        : options_(options), sink_(sink), control_(control), found_(found)
    {
    }

    xImportResult result;

    // False when the walk must end: a stop was asked for, or a folder could not be made.
    bool Proceed()
    {
        if (result.stopped || !result.folder_error.isEmpty())
            return false;
        if (!control_.Proceed()) {
            result.stopped = true;
            return false;
        }
        return true;
    }
    bool Ending() const { return result.stopped || !result.folder_error.isEmpty(); }

    // The new folder's identifier, or 0 when it could not be made (the walk then ends).
    int CreateFolder(int parent, const QString &name)
    {
        try {
            return sink_.CreateFolder(parent, name);
        } catch (const std::exception &e) {
            result.folder_error = u"The folder \"%1\" could not be created: %2"_s.arg(name, MessageOf(e));
            return 0;
        }
    }

    // Files the walk will reach, in the order it reaches them, prepared ahead on worker threads.
    void PrepareAhead(const QStringList &paths)
    {
        const xImportOptions options = options_;
        pool_ = std::make_unique<xPreparePool>([options](const QString &path) {
            return PrepareDocumentFromFile(path, options.compress, options.bounds, nullptr, {},
                                           options.icons_later);
        });
        for (const QString &path : paths)
            pool_->Add(path);
    }

    xPreparedDocument Prepare(const QString &path)
    {
        if (pool_ && pool_->Pending() > 0) {
            xPreparePool::Result r = pool_->Take();
            if (r.path == path) {
                if (!r.doc)
                    throw xError(r.error);
                return std::move(*r.doc);
            }
            pool_.reset(); // out of step (never expected): the rest is prepared here
        }
        return PrepareDocumentFromFile(path, options_.compress, options_.bounds, nullptr, {},
                                       options_.icons_later);
    }

    void ImportFile(const QString &path, int folder)
    {
        ++result.done;
        sink_.FileStarted(path, result.done, found_);
        try {
            xPreparedDocument doc = Prepare(path);
            const int id = sink_.StoreDocument(doc, folder);
            ++result.imported;
            result.documents.append(id);
            sink_.FileImported(id, path);
        } catch (const std::exception &e) {
            ++result.failed;
            sink_.FileFailed(path, MessageOf(e));
        }
        sink_.FileFinished(result.done, found_);
    }

    void ImportNode(xImportNode &node, int folder)
    {
        for (const auto &child : node.children) {
            if (!Proceed())
                return;
            if (child->kind == kImportFolder) {
                const int id = CreateFolder(folder, child->text);
                if (id == 0)
                    return;
                ImportNode(*child, id);
                child->children.clear(); // done with: its memory goes now
            } else {
                ImportFile(child->path, folder);
            }
        }
    }

    // The entries of dir into folder; returns how many entries were imported (a sub-folder counts once
    // when something went into it).
    int ImportFolderTree(const QString &dir, int folder, const xIsDocumentFile &is_document,
                         xDescentGuard &guard)
    {
        int count = 0;
        for (const xDiskEntry &entry : ListDiskFolder(dir)) {
            if (!Proceed())
                return count;
            if (entry.is_dir) {
                if (!guard.Enter(entry))
                    continue;
                const int id = CreateFolder(folder, entry.name);
                if (id == 0) {
                    guard.Leave();
                    return count;
                }
                const int inside = ImportFolderTree(entry.path, id, is_document, guard);
                guard.Leave();
                if (inside > 0)
                    ++count;
                else if (!Ending())
                    sink_.RemoveEmptyFolder(id);
            } else if (is_document(entry.name)) {
                ImportFile(entry.path, folder);
                ++count;
            }
        }
        return count;
    }

private:
    const xImportOptions &options_;
    xImportSink &sink_;
    xImportControl &control_;
    int found_;
    std::unique_ptr<xPreparePool> pool_;
};

// The files under node in the order ImportNode reaches them.
void CollectFiles(const xImportNode &node, QStringList &out)
{
    for (const auto &child : node.children) {
        if (child->kind == kImportFolder)
            CollectFiles(*child, out);
        else
            out.append(child->path);
    }
}

} // namespace

xImportResult ImportTree(xImportTree &tree, int dest_id, const xImportOptions &options, xImportSink &sink,
                         xImportControl &control)
{
    xWalk walk(options, sink, control, tree.found_count);
    QStringList files;
    for (const auto &root : tree.roots)
        CollectFiles(*root, files);
    walk.PrepareAhead(files);
    while (!tree.IsEmpty() && walk.Proceed()) {
        const std::unique_ptr<xImportNode> root = tree.TakeFirstRoot();
        // A root without any file still gets its folder.
        const int id = walk.CreateFolder(dest_id, root->text);
        if (id == 0)
            break;
        walk.result.folders.append(id);
        walk.ImportNode(*root, id);
    }
    return walk.result;
}

xImportResult ImportPastedFiles(const QStringList &paths, int folder, const xImportOptions &options,
                                const xIsDocumentFile &is_document, xImportSink &sink,
                                xImportControl &control)
{
    xWalk walk(options, sink, control, 0);
    for (const QString &path : paths) {
        if (!walk.Proceed())
            break;
        const QFileInfo info(path);
        if (info.isDir()) {
            const QString dir = NormalizeFolderPath(path);
            const int id = walk.CreateFolder(folder, dir);
            if (id == 0)
                break;
            xDescentGuard guard;
            guard.Start(dir);
            const int inside = walk.ImportFolderTree(dir, id, is_document, guard);
            // After a stop the folder stays as far as it got, without another question.
            if (inside > 0 || walk.Ending() || !sink.RemoveEmptyFolder(id))
                walk.result.folders.append(id);
        } else if (info.isFile() && is_document(info.fileName())) {
            walk.ImportFile(info.absoluteFilePath(), folder);
        }
    }
    return walk.result;
}
