// Editing a stored document outside the database and writing it back, and exporting it to a file.
// Applications are started directly from their desktop entries so that their processes can be watched.
#include "core/store/doc_edit.h"

#include "core/db/connection.h"
#include "core/db/db_link.h"
#include "core/db/record_lock.h"
#include "core/search/text_queue.h"
#include "core/shell/errors.h"
#include "core/shell/safe_file.h"
#include "core/store/compression.h"
#include "core/store/doc_saver.h"
#include "core/store/file_kind.h"
#include "core/store/image_codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

QStringList EnvDirs(const char *name, const QString &fallback)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        value = fallback;
    QStringList dirs;
    for (const QString &d : value.split(u':', Qt::SkipEmptyParts))
        dirs.append(d);
    return dirs;
}

QString ConfigHome()
{
    const QString v = qEnvironmentVariable("XDG_CONFIG_HOME");
    return v.isEmpty() ? QDir::homePath() + u"/.config"_s : v;
}

QString DataHome()
{
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    return v.isEmpty() ? QDir::homePath() + u"/.local/share"_s : v;
}

// Folders holding desktop entries, most important first.
QStringList ApplicationDirs()
{
    QStringList dirs{DataHome() + u"/applications"_s};
    for (const QString &d : EnvDirs("XDG_DATA_DIRS", u"/usr/local/share:/usr/share"_s))
        dirs.append(d + u"/applications"_s);
    return dirs;
}

// The desktop entry file of a desktop file id ("org.gnome.eog.desktop"); "a-b.desktop" may also be
// "a/b.desktop" inside an applications folder.
QString DesktopFileOfId(const QString &id)
{
    for (const QString &dir : ApplicationDirs()) {
        const QString direct = dir + u'/' + id;
        if (QFileInfo(direct).isFile())
            return direct;
        QString nested = id;
        nested.replace(u'-', u'/');
        if (QFileInfo(dir + u'/' + nested).isFile())
            return dir + u'/' + nested;
    }
    return {};
}

// The lines of a group of an ini-like file as key -> value, without QSettings' own interpretation
// (which would take ";" and "," as list separators).
QHash<QString, QString> ReadGroup(const QString &path, const QString &group)
{
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool in_group = false;
    const QString header = u'[' + group + u']';
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            in_group = line == header;
            continue;
        }
        if (!in_group || line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !values.contains(line.left(eq).trimmed()))
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

bool UsableEntry(const QString &path)
{
    const QHash<QString, QString> e = ReadGroup(path, u"Desktop Entry"_s);
    return !e.value(u"Exec"_s).isEmpty() && e.value(u"Hidden"_s) != u"true"_s;
}

// Splits an Exec= value as desktop entries quote it: blanks separate, double quotes group, and inside
// them a backslash escapes the next character.
QStringList SplitExec(const QString &exec)
{
    QStringList args;
    QString cur;
    bool quoted = false, have = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                cur += exec.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
            have = true;
        } else if (c == u' ' || c == u'\t') {
            if (have || !cur.isEmpty())
                args.append(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
        }
    }
    if (have || !cur.isEmpty())
        args.append(cur);
    return args;
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw xError(u"Cannot read \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), f.errorString()));
    return f.readAll();
}

// Written to a temporary file beside the target and renamed over it, so a failure (a full disk, say)
// leaves the file that was there untouched.
void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    WriteFileSafely(path, bytes);
}

// The desktop's own opener for a file: xdg-open, else "gio open"; empty when neither is installed.
// How long after its start an application that gives up without touching the file is taken to have failed
// to open it, rather than to have been used and closed.
constexpr qint64 kStartFailureWindowMs = 5000;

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

QStringList DesktopOpener(const QString &file)
{
    const QString xdg = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (!xdg.isEmpty())
        return {xdg, file};
    const QString gio = QStandardPaths::findExecutable(u"gio"_s);
    if (!gio.isEmpty())
        return {gio, u"open"_s, file};
    return {};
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

namespace {

// A shown, usable desktop entry of an applications folder and the MIME types it lists.
struct xListedEntry
{
    QString file;
    QStringList mime_types;
};

// The shown, usable entries of an applications folder, in the folder's order. A file is read again only
// when its size or time changed, since discovery asks about every class in a row.
QList<xListedEntry> ListedEntries(const QString &dir)
{
    struct Cached
    {
        qint64 size = -1;
        QDateTime modified;
        bool listed = false; // shown, usable, and naming types
        QStringList mime_types;
    };
    static QMutex mutex;
    static QHash<QString, Cached> cache;
    QMutexLocker lock(&mutex);
    QList<xListedEntry> entries;
    QDirIterator it(dir, {u"*.desktop"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info = it.fileInfo();
        Cached &c = cache[file];
        if (c.size != info.size() || c.modified != info.lastModified()) {
            const QHash<QString, QString> e = ReadGroup(file, u"Desktop Entry"_s);
            c.size = info.size();
            c.modified = info.lastModified();
            c.mime_types = e.value(u"MimeType"_s).split(u';', Qt::SkipEmptyParts);
            c.listed = !e.value(u"Exec"_s).isEmpty() && e.value(u"Hidden"_s) != u"true"_s &&
                       e.value(u"NoDisplay"_s) != u"true"_s && !c.mime_types.isEmpty();
        }
        if (c.listed)
            entries.append({file, c.mime_types});
    }
    return entries;
}

QString DesktopEntryForExactType(const QString &mime_type)
{
    QStringList lists{ConfigHome() + u"/mimeapps.list"_s};
    for (const QString &d : EnvDirs("XDG_CONFIG_DIRS", u"/etc/xdg"_s))
        lists.append(d + u"/mimeapps.list"_s);
    for (const QString &d : ApplicationDirs())
        lists.append(d + u"/mimeapps.list"_s);
    for (const QString &group : {u"Default Applications"_s, u"Added Associations"_s}) {
        for (const QString &list : lists) {
            const QString ids = ReadGroup(list, group).value(mime_type);
            for (const QString &id : ids.split(u';', Qt::SkipEmptyParts)) {
                const QString file = DesktopFileOfId(id.trimmed());
                if (!file.isEmpty() && UsableEntry(file))
                    return file;
            }
        }
    }
    // No association: any application that says it handles the type.
    for (const QString &dir : ApplicationDirs()) {
        for (const xListedEntry &entry : ListedEntries(dir)) {
            if (entry.mime_types.contains(mime_type))
                return entry.file;
        }
    }
    return {};
}

} // namespace

QString DesktopEntryForMimeType(const QString &mime_type)
{
    if (mime_type.isEmpty())
        return {};
    if (QString entry = DesktopEntryForExactType(mime_type); !entry.isEmpty())
        return entry;
    // Applications may list the type under another of its names (text/rtf for application/rtf).
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime_type);
    if (!type.isValid())
        return {};
    QStringList names = type.aliases();
    names.prepend(type.name());
    for (const QString &name : names) {
        if (name.compare(mime_type, Qt::CaseInsensitive) == 0)
            continue;
        if (QString entry = DesktopEntryForExactType(name); !entry.isEmpty())
            return entry;
    }
    return {};
}

QStringList DesktopEntryCommand(const QString &desktop_file, const QString &file)
{
    const QHash<QString, QString> e = ReadGroup(desktop_file, u"Desktop Entry"_s);
    const QStringList parts = SplitExec(e.value(u"Exec"_s));
    QStringList argv;
    bool placed = false;
    for (const QString &p : parts) {
        if (p == u"%f"_s || p == u"%F"_s || p == u"%u"_s || p == u"%U"_s) {
            if (!placed)
                argv.append(file);
            placed = true;
            continue;
        }
        if (p == u"%i"_s || p == u"%c"_s || p == u"%k"_s)
            continue;
        QString a;
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p.at(i) == u'%' && i + 1 < p.size()) {
                const QChar code = p.at(++i);
                if (code == u'%')
                    a += u'%';
                else if (code == u'f' || code == u'F' || code == u'u' || code == u'U') {
                    a += file;
                    placed = true;
                }
                // Other field codes are deprecated or say nothing about a file: dropped.
            } else {
                a += p.at(i);
            }
        }
        argv.append(a);
    }
    if (argv.isEmpty())
        return {};
    if (!placed)
        argv.append(file);
    return argv;
}

QStringList EditorCommand(const QString &command, const QString &file)
{
    QStringList argv = QProcess::splitCommand(command);
    if (argv.isEmpty())
        return {};
    argv.append(file);
    return argv;
}

bool FileHeldOpen(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return false;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (pid.isEmpty() || !pid.at(0).isDigit() || pid == self)
            continue;
        const QDir fd_dir(u"/proc/"_s + pid + u"/fd"_s);
        // Processes of other users cannot be read; they cannot open our private folder either.
        const QStringList fds = fd_dir.entryList(QDir::System | QDir::NoDotAndDotDot | QDir::Files);
        for (const QString &fd : fds)
            if (QFile::symLinkTarget(fd_dir.filePath(fd)) == target)
                return true;
    }
    return false;
}

bool OfficeLockFilePresent(const QString &path)
{
    const QFileInfo info(path);
    return QFileInfo::exists(info.absolutePath() + u"/.~lock."_s + info.fileName() + u'#');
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
    saver_.work_file.clear();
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
    kind_ = saver_.kind;
    work_file_ = work_file;
    work_time_ = work_time;
    saver_.work_file = work_file;
    saver_.work_file_time = work_time;
    saver_.content_current = true;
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

QByteArray xExternalEdit::StoredContent()
{
    xPVXDataSet &ds = saver_.content_set();
    QByteArray blob = ds.FieldByName(u"document"_s).AsBytes();
    saver_.stored_size = blob.size();
    if (ds.FieldByName(u"compressed"_s).AsInteger() == 1)
        blob = DecompressContent(blob);
    return blob;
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
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // Not a child any more (collected elsewhere): only the process table can tell.
    QFile stat(u"/proc/"_s + QString::number(pid_) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": a zombie (Z) or dead (X) process has ended.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    return state != 'Z' && state != 'X';
}

void xExternalEdit::Abandon()
{
    pid_ = 0;
    if (!work_file_.isEmpty()) {
        QFile::remove(work_file_);
        QFile::remove(work_file_ + u".edit"_s);
    }
    work_file_.clear();
    saver_.work_file.clear();
    xPVXDataSet &ds = saver_.content_set();
    if (ds.state() == xPVXDataSet::State::Edit)
        ds.Cancel();
    active_ = false;
}

bool xExternalEdit::ExtractForEditing(int id, const QString &file_name, bool through_shell,
                                      const QString &editor_command, const xLockWaitFn &wait)
{
    if (active_)
        throw xError(u"Another document is being edited"_s);
    error_.clear();
    saver_.stored_size = 0;
    if (!saver_.LoadDocument(id))
        return false;
    if (saver_.kind == kDocumentKindOle)
        return false;
    if (!LockRow(wait))
        return false;
    id_ = id;
    kind_ = saver_.kind;
    try {
        const QByteArray content = StoredContent();
        work_file_ = saver_.temp_dir + SanitizeWorkFileName(file_name);
        WriteFileBytes(work_file_, content);
    } catch (...) {
        Abandon();
        throw;
    }
    work_time_ = FileTimeStamp(work_file_);
    saver_.work_file = work_file_;
    saver_.work_file_time = work_time_;

    QStringList command;
    observable_ = true;
    mime_type_ = kind_ == kDocumentKindPdf ? u"application/pdf"_s : u"image/jpeg"_s;
    type_name_ = kind_ == kDocumentKindPdf ? u"PDF document"_s : u"JPEG image"_s;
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
    saver_.content_current = true;
    saver_.external_edit = true;
    active_ = true;
    WriteRecord();
    return true;
}

bool xExternalEdit::OpenForEditing(int id, const QString &caption, const xLockWaitFn &wait)
{
    if (active_)
        throw xError(u"Another document is being edited"_s);
    error_.clear();
    saver_.stored_size = 0;
    if (!saver_.LoadDocument(id))
        return false;
    if (saver_.kind != kDocumentKindOle || saver_.object.IsNull())
        return false;
    if (!LockRow(wait))
        return false;
    id_ = id;
    kind_ = kDocumentKindOle;
    const xDocClass *cls = saver_.object.DocClass();
    QString ext = QFileInfo(saver_.object.NativeFileName()).suffix();
    if (cls && !cls->extensions.isEmpty())
        ext = cls->extensions.first();
    try {
        StoredContent(); // the stored size of the row as it is now
        work_file_ =
            saver_.temp_dir + SanitizeWorkFileName(caption + (ext.isEmpty() ? QString() : u'.' + ext));
        saver_.object.WriteNativeFile(work_file_);
    } catch (...) {
        Abandon();
        throw;
    }
    work_time_ = FileTimeStamp(work_file_);
    saver_.work_file_time = work_time_;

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
    saver_.content_current = true;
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
    return !FileHeldOpen(work_file_) && !OfficeLockFilePresent(work_file_);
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
            if (kind_ == kDocumentKindOle) {
                if (FileChanged()) {
                    const QByteArray native = ReadFileBytes(work_file_);
                    saver_.object = xOleObject::CreateFromData(saver_.object.ProgId(), native,
                                                               saver_.object.NativeFileName());
                    saver_.object_modified = true;
                }
                saver_.content_current = true;
            }
            saver_.FlushDocument();
            xPVXDataSet &ds = saver_.content_set();
            // Nothing was produced (an unchanged file): the row's lock goes, the content stays.
            if (ds.state() == xPVXDataSet::State::Edit)
                ds.Cancel();
            UpdateEntryAfterEdit(saver_, id_, saver_.stored_size);
            QueueTextExtraction(*saver_.content_set().Connection(), {id_});
            updated = true;
        }
    } catch (...) {
        Abandon();
        throw;
    }
    Abandon();
    saver_.external_edit = false;
    return updated;
}

void UpdateEntryAfterEdit(xOleDocSaver &saver, int doc_id, qint64 size)
{
    xPVXDataSet refs(saver.db_kind);
    refs.SetConnection(saver.content_set().Connection());
    refs.SetSQL(u"select * from doc_refs where doc_id="_s + QString::number(doc_id));
    refs.Open();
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

// --- Edits left by runs that ended -----------------------------------------------------------------

QString EditRecordDatabase(const xOleDocSaver &saver)
{
    const auto link = saver.content_set().Connection();
    return link ? MaskPasswords(link->Location()) : QString();
}

namespace {

QHash<QString, QString> ReadRecord(const QString &path)
{
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

// Removes the folder of ended runs once no edit record is left in it.
void RemoveFolderWithoutEdits(const QString &folder)
{
    QDir dir(folder);
    if (dir.entryList({u"*.edit"_s}, QDir::Files | QDir::Hidden).isEmpty())
        dir.removeRecursively();
}

} // namespace

QList<xLeftEdit> SweepWorkingFolders()
{
    QList<xLeftEdit> left;
    QDir temp(QDir::tempPath());
    const QStringList folders = temp.entryList({u"folioquell-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : folders) {
        const QString folder = temp.filePath(name);
        const QHash<QString, QString> owner = ReadRecord(folder + u"/.owner"_s);
        // A folder without an owner record cannot be told from a running program's: left alone.
        if (owner.isEmpty() || !QFileInfo(folder).isWritable())
            continue;
        const qint64 pid = owner.value(u"pid"_s).toLongLong();
        if (pid > 0 && ProcessStartTime(pid) == owner.value(u"start"_s))
            continue; // its program is still running
        const QStringList records = QDir(folder).entryList({u"*.edit"_s}, QDir::Files | QDir::Hidden);
        for (const QString &record_name : records) {
            const QString record = QDir(folder).filePath(record_name);
            const QHash<QString, QString> r = ReadRecord(record);
            xLeftEdit e;
            e.folder = folder;
            e.work_file = record.left(record.size() - 5);
            e.caption = r.value(u"caption"_s);
            e.database = r.value(u"database"_s);
            e.doc_id = r.value(u"doc_id"_s).toInt();
            e.work_time = r.value(u"work_time"_s).toLongLong();
            if (e.doc_id > 0 && QFileInfo::exists(e.work_file) && FileTimeStamp(e.work_file) != e.work_time) {
                left.append(e);
            } else {
                // Nothing was saved into it: nothing to offer.
                QFile::remove(e.work_file);
                QFile::remove(record);
            }
        }
        RemoveFolderWithoutEdits(folder);
    }
    return left;
}

bool WriteBackLeftEdit(xOleDocSaver &saver, const xLeftEdit &edit)
{
    xExternalEdit resumed(saver);
    if (!resumed.Resume(edit.doc_id, edit.work_file, edit.work_time)) {
        DiscardLeftEdit(edit); // the document is gone
        return false;
    }
    const bool updated = resumed.Finish(true);
    QFile::remove(edit.work_file + u".edit"_s);
    RemoveFolderWithoutEdits(edit.folder);
    return updated;
}

void DiscardLeftEdit(const xLeftEdit &edit)
{
    QFile::remove(edit.work_file);
    QFile::remove(edit.work_file + u".edit"_s);
    RemoveFolderWithoutEdits(edit.folder);
}

// --- Export --------------------------------------------------------------------------------------------

QString ExportFilterExtension(const QString &filter_entry)
{
    const QStringList parts = filter_entry.split(u'|');
    if (parts.size() < 2)
        return {};
    QString pattern = parts.at(1).trimmed();
    if (pattern.startsWith(u'*'))
        pattern.remove(0, 1);
    return pattern;
}

QString ExportPathWithExtension(const QString &name, const QString &filter_entry)
{
    const QString ext = ExportFilterExtension(filter_entry);
    // A pattern such as "*" or "*.*" names no extension to add.
    if (!ext.startsWith(u'.') || ext.size() < 2 || ext.contains(u'*') || ext.contains(u'?') ||
        name.endsWith(ext, Qt::CaseInsensitive))
        return name;
    return name + ext.toLower();
}

bool ExportDocument(xOleDocSaver &saver, int id, const QString &path, bool load)
{
    if (load && !saver.LoadDocument(id))
        return false;
    const QString ext = QFileInfo(path).suffix().toLower();
    switch (saver.kind) {
    case kDocumentKindImage: {
        // A JPEG export is the stored JPEG itself: no second encoding, and a photo keeps its metadata.
        xPVXDataSet &ds = saver.content_set();
        QByteArray bytes = ds.FieldByName(u"document"_s).AsBytes();
        if (ds.FieldByName(u"compressed"_s).AsInteger() == 1)
            bytes = DecompressContent(bytes);
        if ((ext == u"jpg"_s || ext == u"jpeg"_s) && IsJpeg(bytes)) {
            WriteFileBytes(path, bytes);
            return true;
        }
        SaveImageFile(saver.image.isNull() ? DecodeJpeg(bytes) : saver.image, path);
        return true;
    }
    case kDocumentKindPdf: {
        // The stored bytes themselves, decompressed; the preview's working file holds the same.
        xPVXDataSet &ds = saver.content_set();
        QByteArray bytes = ds.FieldByName(u"document"_s).AsBytes();
        if (ds.FieldByName(u"compressed"_s).AsInteger() == 1)
            bytes = DecompressContent(bytes);
        WriteFileBytes(path, bytes);
        return true;
    }
    default: {
        if (saver.object.IsNull())
            throw xError(u"There is no embedded object to export"_s);
        const xDocClass *cls = saver.object.DocClass();
        const QString native_ext = QFileInfo(saver.object.NativeFileName()).suffix().toLower();
        // The document's own bytes whenever the target is its kind of file; a file kept in a package has
        // no other form anyone could open, and a file without an extension goes to a name without one.
        const bool packaged = saver.object.ProgId() == u"Package"_s;
        const bool native =
            packaged || ext == native_ext || (!ext.isEmpty() && cls && cls->extensions.contains(ext));
        if (native)
            saver.object.WriteNativeFile(path);
        else
            saver.object.WriteCompoundFile(path);
        return true;
    }
    }
}
