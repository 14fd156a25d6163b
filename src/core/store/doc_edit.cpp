// Editing a stored document outside the database and writing it back.
// The application is started as a child of this process so that its end can be watched.
#include "core/store/doc_edit.h"

#include "core/db/db_link.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/kinds.h"
#include "core/shell/errors.h"
#include "core/shell/paths.h"
#include "core/shell/safe_file.h"
#include "core/store/content_stored.h"
#include "core/store/desktop_apps.h"
#include "core/store/doc_saver.h"
#include "core/store/file_in_use.h"
#include "core/store/left_edits.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw xError(u"Cannot read \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), f.errorString()));
    return f.readAll();
}

// How long after its start an application that gives up without touching the file is taken to have failed
// to open it, rather than to have been used and closed.
constexpr qint64 kStartFailureWindowMs = 5000;
// How long after the started program ended a file still held open or locked leaves the end unclear.
constexpr qint64 kUnclearEndMs = 3000;

// Starts command as a child of this process in a session of its own, reading nothing: its exit status can
// be collected, and this program's end never ends it (the user's unsaved work stays safe). 0 on failure.
qint64 SpawnEditor(const QStringList &command)
{
    std::vector<QByteArray> args;
    for (const QString &a : command)
        args.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv.front(), &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? qint64(pid) : 0;
}

} // namespace

QString SanitizeWorkFileName(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|' || c.unicode() < 32)
            c = u'_';
    if (out.isEmpty() || out == u"."_s || out == u".."_s)
        out = u"document"_s;
    return out;
}

// --- xExternalEdit -------------------------------------------------------------------------------------

xExternalEdit::xExternalEdit(xOleDocSaver &saver) : saver_(saver) {}

xExternalEdit::~xExternalEdit()
{
    try {
        Detach();
    } catch (...) {
        // Nothing is written on this path; a failing release of the lock cannot be reported here.
    }
}

void xExternalEdit::Detach()
{
    if (!active_)
        return;
    // The editor may still save into the working file: it stays, with its record, for the next start.
    pid_ = 0;
    xPVXDataSet &ds = saver_.content_set();
    if (ds.state() == xPVXDataSet::State::Edit)
        ds.Cancel();
    saver_.EndEdit();
    active_ = false;
}

void xExternalEdit::WriteRecord()
{
    // What the next start needs to write the file back should this run end before the edit does.
    QByteArray record;
    record += "doc_id=" + QByteArray::number(id_) + '\n';
    record += "work_time=" + QByteArray::number(work_time_) + '\n';
    record += "caption=" + QFileInfo(work_file_).completeBaseName().toUtf8() + '\n';
    record += "database=" + EditRecordDatabase(saver_).toUtf8() + '\n';
    WriteFileSafely(work_file_ + u".edit"_s, record);
}

bool xExternalEdit::Resume(int id, const QString &work_file, qint64 work_time)
{
    if (active_)
        throw xError(u"Another document is being edited"_s);
    if (!saver_.LoadDocument(id))
        return false;
    if (!LockRow({}))
        return false;
    id_ = id;
    kind_ = saver_.kind();
    work_file_ = work_file;
    work_time_ = work_time;
    edit_dir_ = QFileInfo(work_file).absolutePath();
    // A folder of its own in the edits folder goes with the edit; an earlier version's run folder may
    // hold more than this edit.
    own_dir_ = QFileInfo(edit_dir_).absolutePath() == QFileInfo(EditsFolder()).absoluteFilePath();
    // The document keeps the stored form it has: compressed when it was, whatever the last creation of
    // this run did.
    saver_.KeepStoredForm();
    saver_.BeginEdit(work_file, work_time, false);
    active_ = true;
    return true;
}

bool xExternalEdit::LockRow(const xLockWaitFn &wait)
{
    xPVXDataSet &ds = saver_.content_set();
    try {
        ds.Edit();
        return true;
    } catch (const xLockError &) {
        if (!wait)
            throw;
    }
    return wait([&ds]() {
        try {
            ds.Edit();
            return true;
        } catch (const xLockError &) {
            return false;
        }
    });
}

bool xExternalEdit::Start(const QStringList &command)
{
    if (command.isEmpty())
        return false;
    const qint64 pid = SpawnEditor(command);
    if (pid <= 0)
        return false;
    pid_ = pid;
    ended_ = false;
    ended_at_.invalidate();
    exit_status_ = 0;
    started_.start();
    return true;
}

QString xExternalEdit::NoApplicationMessage() const
{
    return u"No application is set up to open %1 files (%2), so the document cannot be edited. Choose one "
           u"in your desktop's default applications, or set one with: xdg-mime default "
           u"APPLICATION.desktop %2"_s.arg(type_name_, mime_type_);
}

bool xExternalEdit::StartFailed()
{
    if (!active_ || pid_ <= 0 || ProcessRunning() || !ended_ || exit_status_ == 0)
        return false;
    // The desktop's opener says at once that it found no application; an application we named that
    // gives up at once without touching the file could not open it either.
    if (!observable_) {
        error_ = NoApplicationMessage();
        return true;
    }
    if (started_.elapsed() < kStartFailureWindowMs && !FileChanged()) {
        error_ = u"The program could not open the document (exit status %1)."_s.arg(exit_status_);
        return true;
    }
    return false;
}

bool xExternalEdit::ProcessRunning() const
{
    if (pid_ <= 0 || ended_)
        return false;
    // Our own child: its end and exit status are collected here.
    int status = 0;
    const pid_t r = waitpid(pid_t(pid_), &status, WNOHANG);
    if (r == 0)
        return true;
    if (r == pid_t(pid_)) {
        ended_ = true;
        ended_at_.start();
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // Not a child any more (collected elsewhere): only the process table can tell.
    QFile stat(u"/proc/"_s + QString::number(pid_) + u"/stat"_s);
    bool running = false;
    if (stat.open(QIODevice::ReadOnly)) {
        // "pid (name) S ...": a zombie (Z) or dead (X) process has ended.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
        running = state != 'Z' && state != 'X';
    }
    if (!running && !ended_at_.isValid())
        ended_at_.start();
    return running;
}

void xExternalEdit::Abandon()
{
    pid_ = 0;
    if (own_dir_ && !edit_dir_.isEmpty()) {
        // The edit's own folder, with whatever the application left in it (a lock file, a backup copy).
        QDir(edit_dir_).removeRecursively();
    } else if (!work_file_.isEmpty()) {
        QFile::remove(work_file_);
        QFile::remove(work_file_ + u".edit"_s);
    }
    work_file_.clear();
    edit_dir_.clear();
    own_dir_ = false;
    saver_.EndEdit();
    xPVXDataSet &ds = saver_.content_set();
    if (ds.state() == xPVXDataSet::State::Edit)
        ds.Cancel();
    active_ = false;
}

QString xExternalEdit::NewWorkFile(const QString &file_name)
{
    // Each edit gets a folder of its own in the state folder: a reboot keeps it for the next start, and
    // nothing an earlier edit of the same document left (a stale lock file) lies beside it.
    const QString edits = EditsFolder();
    if (edits.isEmpty())
        throw xError(
            QCoreApplication::translate("edit", "Cannot create the folder for working files under %1")
                .arg(QDir::toNativeSeparators(QDir::homePath())));
    QTemporaryDir dir(QDir(edits).filePath(u"edit-XXXXXX"_s));
    if (!dir.isValid())
        throw xError(QCoreApplication::translate("edit", "Cannot create a working folder in %1: %2")
                         .arg(QDir::toNativeSeparators(edits), dir.errorString()));
    dir.setAutoRemove(false);
    edit_dir_ = dir.path();
    own_dir_ = true;
    WriteOwnerRecord(edit_dir_);
    return QDir(edit_dir_).filePath(SanitizeWorkFileName(file_name));
}

bool xExternalEdit::ExtractForEditing(int id, const QString &file_name, bool through_shell,
                                      const QString &editor_command, const xLockWaitFn &wait)
{
    if (active_)
        throw xError(u"Another document is being edited"_s);
    error_.clear();
    if (!saver_.LoadForEditing(id))
        return false;
    if (saver_.kind() == DocumentKind::Ole)
        return false;
    if (!LockRow(wait))
        return false;
    id_ = id;
    kind_ = saver_.kind();
    try {
        const QByteArray content = saver_.ReadCurrentContent();
        work_file_ = NewWorkFile(file_name);
        WriteFileSafely(work_file_, content);
    } catch (...) {
        Abandon();
        throw;
    }
    work_time_ = FileTimeStamp(work_file_);

    QStringList command;
    observable_ = true;
    mime_type_ = kind_ == DocumentKind::Pdf ? u"application/pdf"_s : u"image/jpeg"_s;
    type_name_ = kind_ == DocumentKind::Pdf ? u"PDF document"_s : u"JPEG image"_s;
    if (through_shell) {
        const QString &mime = mime_type_;
        const QString entry = DesktopEntryForMimeType(mime);
        if (!entry.isEmpty())
            command = DesktopEntryCommand(entry, work_file_);
    } else {
        command = EditorCommand(editor_command, work_file_);
    }
    if (command.isEmpty() && through_shell) {
        // No application can be named: the desktop's opener gets the file, and the end cannot be seen.
        command = DesktopOpener(work_file_);
        observable_ = false;
    }
    if (!Start(command)) {
        error_ = command.isEmpty() ? NoApplicationMessage()
                                   : u"The program \"%1\" could not be started."_s.arg(command.first());
        Abandon();
        return false;
    }
    saver_.BeginEdit(work_file_, work_time_, true);
    active_ = true;
    WriteRecord();
    return true;
}

bool xExternalEdit::OpenForEditing(int id, const QString &caption, const xLockWaitFn &wait)
{
    if (active_)
        throw xError(u"Another document is being edited"_s);
    error_.clear();
    if (!saver_.LoadForEditing(id))
        return false;
    if (saver_.kind() != DocumentKind::Ole || saver_.object().IsNull())
        return false;
    if (!LockRow(wait))
        return false;
    id_ = id;
    kind_ = DocumentKind::Ole;
    const xDocClass *cls = saver_.object().DocClass();
    QString ext = QFileInfo(saver_.object().NativeFileName()).suffix();
    if (cls && !cls->extensions.isEmpty())
        ext = cls->extensions.first();
    try {
        saver_.ReadCurrentContent(); // the stored size of the row as it is now
        work_file_ = NewWorkFile(caption + (ext.isEmpty() ? QString() : u'.' + ext));
        saver_.object().WriteNativeFile(work_file_);
    } catch (...) {
        Abandon();
        throw;
    }
    work_time_ = FileTimeStamp(work_file_);

    observable_ = true;
    mime_type_ = cls ? cls->mimeType : QMimeDatabase().mimeTypeForFile(work_file_).name();
    type_name_ = cls ? cls->userTypeName : QFileInfo(work_file_).suffix().toUpper();
    QStringList command;
    const QString entry = cls ? DesktopEntryForMimeType(cls->mimeType) : QString();
    if (!entry.isEmpty())
        command = DesktopEntryCommand(entry, work_file_);
    if (command.isEmpty()) {
        command = DesktopOpener(work_file_);
        observable_ = false;
    }
    if (!Start(command)) {
        error_ = command.isEmpty() ? NoApplicationMessage()
                                   : u"The program \"%1\" could not be started."_s.arg(command.first());
        Abandon();
        return false;
    }
    saver_.BeginEdit(work_file_, work_time_, false);
    active_ = true;
    WriteRecord();
    return true;
}

bool xExternalEdit::EditEnded() const
{
    if (!active_ || !observable_)
        return false;
    if (ProcessRunning())
        return false;
    return !FileHeldOpen(work_file_) && !OfficeLockHeld(work_file_);
}

bool xExternalEdit::EndUnclear() const
{
    if (!active_ || !observable_ || ProcessRunning())
        return false;
    return ended_at_.isValid() && ended_at_.elapsed() >= kUnclearEndMs;
}

bool xExternalEdit::FileChanged() const
{
    return !work_file_.isEmpty() && FileTimeStamp(work_file_) != work_time_;
}

bool xExternalEdit::Finish(bool write_back)
{
    if (!active_)
        return false;
    bool updated = false;
    try {
        if (write_back) {
            // An object's edit is written back when its native file changed (its record and content are
            // current since the edit began).
            if (kind_ == DocumentKind::Ole && FileChanged())
                saver_.TakeEditedNativeFile(ReadFileBytes(work_file_));
            saver_.FlushDocument();
            xPVXDataSet &ds = saver_.content_set();
            // Nothing was produced (an unchanged file): the row's lock goes, the content stays.
            if (ds.state() == xPVXDataSet::State::Edit)
                ds.Cancel();
            UpdateEntryAfterEdit(saver_, id_, saver_.stored_size());
            AnnounceStoredContent(*saver_.content_set().Connection(), {id_});
            updated = true;
        }
    } catch (...) {
        Abandon();
        throw;
    }
    Abandon();
    return updated;
}

void UpdateEntryAfterEdit(xOleDocSaver &saver, int doc_id, qint64 size)
{
    xPVXDataSet refs(saver.db_kind());
    refs.SetConnection(saver.content_set().Connection());
    OpenEntryRow(refs, doc_id);
    if (refs.RecordCount() == 0)
        return;
    refs.First();
    refs.Edit();
    try {
        // The time of day too: a date alone at 0:00 would show a change earlier than the creation.
        refs.FieldByName(u"d_modified"_s).SetValue(QDateTime::currentDateTime());
        refs.FieldByName(u"doc_size"_s).SetValue(size);
        refs.Post();
    } catch (...) {
        refs.Cancel();
        throw;
    }
}
