// folioquell-cli import --recursive: the wizard's scan and walk on the command's own thread, with a
// progress line on a terminal and Ctrl+C stopping after the file in flight.
#include "app/cli/import_tree.h"
#include "app/cli/cli.h"

#include "core/db/folder_ops.h"
#include "core/db/icon_work_table.h"
#include "core/import/import_scan.h"
#include "core/import/import_walk.h"
#include "core/shell/errors.h"
#include "core/store/doc_saver.h"
#include "core/store/doc_types.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Points at the walk's stop flag only while an InterruptScope exists, and is null at every other
// time; the handler checks for null before it stores.
std::atomic<bool> *g_stop_flag = nullptr;

// Has C linkage because sigaction installs it as the SIGINT handler. It only stores true into the
// flag and does not end the process, so the import keeps running and reads the flag itself.
extern "C" void StopOnInterrupt(int)
{
    if (g_stop_flag)
        g_stop_flag->store(true);
}

// SIGINT sets the walk's stop flag while the import runs; the previous handler comes back afterwards.
class InterruptScope
{
public:
    // The flag pointer is set before the handler is installed, so the handler never sees it null
    // while installed. sa_flags stays zero, and the previous disposition is kept in old_.
    explicit InterruptScope(std::atomic<bool> &flag)
    {
        g_stop_flag = &flag;
        struct sigaction sa = {};
        sa.sa_handler = StopOnInterrupt;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &old_);
    }
    // Restores the previous handler before clearing the pointer, so a SIGINT in between goes to
    // the old handler rather than to StopOnInterrupt with a null flag.
    ~InterruptScope()
    {
        sigaction(SIGINT, &old_, nullptr);
        g_stop_flag = nullptr;
    }
    // Not copyable: two scopes would each restore the same old handler and clear the pointer the
    // other still relies on.
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;

private:
    struct sigaction old_ = {};
};

// True only when the stream writes to a QFile with an open descriptor that isatty reports as a
// terminal; a stream over any other device gives false, which turns progress off.
bool IsTerminal(QTextStream &stream)
{
    const auto *file = qobject_cast<QFile *>(stream.device());
    return file && file->handle() >= 0 && isatty(file->handle());
}

// The extensions to look for: every document type, or those --types names (each must be one).
QStringList ExtensionList(const QList<xDocTypeRow> &rows, const QString &types)
{
    QStringList all;
    for (const xDocTypeRow &r : rows)
        all.append(r.ext);
    if (types.isEmpty())
        return all;
    QStringList wanted;
    // Each --types entry is trimmed, upper-cased and given a leading dot, so "pdf, .jpg" becomes
    // ".PDF" and ".JPG". Empty parts are skipped. After this the comparison with the rows'
    // extensions is exact.
    for (QString t : types.split(u',', Qt::SkipEmptyParts)) {
        t = t.trimmed().toUpper();
        if (!t.startsWith(u'.'))
            t.prepend(u'.');
        if (!all.contains(t))
            throw xError(
                u"%1 is not a document type (the document types are %2)"_s.arg(t, all.join(u", "_s)));
        // A repeated type is kept once, in the order of its first mention.
        if (!wanted.contains(t))
            wanted.append(t);
    }
    return wanted;
}

// The base class, constructed with db, target and notes, takes the walk's callbacks. This class
// adds the command's output: identifiers on out, and failures and the progress line on err.
// Whether progress is drawn is fixed once, at construction.
class CliSink : public xDatabaseImportSink
{
public:
    CliSink(xDocDatabase &db, xDocTarget &target, const QString &notes, xCliContext &ctx)
        : xDatabaseImportSink(db, target, notes), ctx_(ctx), progress_(IsTerminal(ctx.err))
    {
        clock_.start();
    }

    void FileStarted(const QString &path, int done, int found) override
    {
        // Throttles drawing. The first file is always drawn, and so is the last (done == found).
        // Files in between are drawn only when at least 100 ms have passed since the last line was
        // drawn.
        if (!progress_ || (done > 1 && done < found && shown_.isValid() && shown_.elapsed() < 100))
            return;
        shown_.start();
        const double seconds = clock_.elapsed() / 1000.0;
        // The rate counts done - 1 finished files and appears only after half a second. For
        // example, done = 31 after 6 s gives "5.0 files/s".
        const QString rate = seconds > 0.5 ? u"%1 files/s"_s.arg((done - 1) / seconds, 0, 'f', 1) : QString();
        QString line = u"%1/%2  %3  "_s.arg(done).arg(found).arg(rate);
        const QString name = QFileInfo(path).fileName();
        // A name longer than 50 characters becomes its first 24 characters, an ellipsis and its
        // last 25, which is 50 characters in all.
        line += name.size() > 50 ? name.left(24) + QChar(0x2026) + name.right(25) : name;
        // A carriage return plus the erase-line escape makes each progress line overwrite the
        // previous one in place.
        ctx_.err << "\r\033[K" << line;
        ctx_.err.flush();
        line_shown_ = true;
    }
    void FileImported(int id, const QString &path) override
    {
        // Flushed at once so that a reader of out sees each document as it is stored. The
        // identifier is also kept for text extraction after the walk.
        ctx_.out << id << '\t' << path << '\n';
        ctx_.out.flush();
        imported_.append(id);
    }
    void FileFailed(const QString &path, const QString &message) override
    {
        // The progress line is erased first so that the message does not land after it on the same
        // terminal line. Each call also adds to SkippedCount.
        ClearLine();
        ctx_.err << path << ": " << message << '\n';
        ctx_.err.flush();
        ++skipped_;
    }
    // What the scan passed over is said like the files the import refused.
    void ScanSkipped(const std::vector<xSkippedEntry> &entries)
    {
        // Scan entries pass through FileFailed, so they appear in SkippedCount but not in
        // result.failed.
        for (const xSkippedEntry &e : entries)
            FileFailed(e.path, e.reason);
    }
    const QList<int> &Imported() const { return imported_; }
    int SkippedCount() const { return skipped_; }
    void ClearLine()
    {
        // Erases only when a progress line is on screen, so it writes nothing on a non-terminal or
        // when called twice.
        if (line_shown_) {
            ctx_.err << "\r\033[K";
            ctx_.err.flush();
            line_shown_ = false;
        }
    }

private:
    xCliContext &ctx_;
    bool progress_;
    bool line_shown_ = false;
    QElapsedTimer clock_;
    QElapsedTimer shown_;
    QList<int> imported_;
    int skipped_ = 0;
};

} // namespace

int RunRecursiveImport(xCliContext &ctx, int folder_id, const QString &notes, bool compress)
{
    QStringList folders;
    // Every argument is checked as a directory before the database is opened, so one wrong path
    // stops the command before anything is stored.
    for (const QString &arg : ctx.args) {
        if (!QFileInfo(arg).isDir())
            throw xError(u"%1 is not a folder"_s.arg(arg));
        folders.append(NormalizeFolderPath(arg));
    }
    xDocDatabase &db = ctx.Database();
    // Only a positive identifier is looked up; 0 or less means the top-level folder (kRootFolderId
    // below).
    if (folder_id > 0 && !FolderExists(db, folder_id))
        throw xError(u"There is no folder with the identifier %1"_s.arg(folder_id));
    const QStringList ext_list = ExtensionList(DocumentTypeRows(*db.Link()), ctx.Value(u"types"_s));

    xImportTree tree;
    xFolderScan scan(ext_list);
    // The whole tree is scanned before the walk starts, so found_count is known up front for the
    // progress totals and the stop message.
    scan.Scan(folders, tree);

    xOleDocSaver saver(*db.ds_d_cont());
    xDocTarget target{saver, *db.ds_refs(), *db.ds_docs(), compress};
    CliSink sink(db, target, notes, ctx);
    sink.ScanSkipped(scan.Skipped());
    xImportControl control;
    xImportOptions options;
    options.compress = compress;
    // Set from whether the database has the icon work table.
    options.icons_later = HasIconWorkTable(*db.Link());
    const int found = tree.found_count;
    xImportResult result;
    {
        InterruptScope interrupt(control.StopFlag());
        result = ImportTree(tree, folder_id > 0 ? folder_id : kRootFolderId, options, sink, control);
    }
    // The progress line is erased before the summary so the summary starts on a clean line.
    sink.ClearLine();
    if (!result.folder_error.isEmpty())
        ctx.err << result.folder_error << "\nThe import stopped there; " << result.imported
                << " document(s) were imported.\n";
    if (result.stopped)
        ctx.err << "Stopped after " << result.done << " of " << found << " file(s); the " << result.imported
                << " document(s) imported so far are kept.\n";
    if (sink.SkippedCount() > 0)
        ctx.err << sink.SkippedCount() << " file(s) skipped\n";
    ctx.err.flush();
    // 130 is the customary exit status for SIGINT (128 + 2). A stopped import skips text
    // extraction altogether.
    if (result.stopped)
        return 130;
    ExtractStoredTexts(ctx, *db.Link(), sink.Imported());
    // Files the import refused fail the command; entries the scan passed over are only reported.
    return result.failed > 0 || !result.folder_error.isEmpty() ? 1 : 0;
}
