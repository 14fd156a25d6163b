// Editing a stored document outside the database and writing it back, and exporting it to a file:
// working files, the desktop application of a MIME type, watching an edit's end, the write-back.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class xOleDocSaver;

// --- Working files and applications -------------------------------------------------------------------

// A plain file name for a working file: path separators ("\", "/") and the characters file systems refuse
// (":", "*", "?", '"', "<", ">", "|") become "_", so "a\b:c.jpg" is "a_b_c.jpg". An empty or dot-only
// name becomes "document".
QString SanitizeWorkFileName(const QString &name);

// The desktop entry (.desktop file path) of the default application for a MIME type: the
// "[Default Applications]" then "[Added Associations]" of every mimeapps.list ($XDG_CONFIG_HOME,
// $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications, $XDG_DATA_DIRS/applications, in that order), then any
// entry whose MimeType= names the type; then the same for the type's other names (its canonical name and
// aliases, as shared-mime-info knows them). Empty when none is found.
QString DesktopEntryForMimeType(const QString &mime_type);
// The program and its arguments for opening file with a desktop entry: its Exec= line split as desktop
// entries quote it, %f %F %u %U replaced by the one file argument (appended when the line has none),
// %i %c %k dropped, %% a plain "%". Empty when the entry has no usable Exec= line.
QStringList DesktopEntryCommand(const QString &desktop_file, const QString &file);
// An editor command ("gimp -n", say) split into arguments, with the file as its last argument. Empty
// for an empty command.
QStringList EditorCommand(const QString &command, const QString &file);

// True when some process holds the file open (a scan of /proc/*/fd), other than this one.
bool FileHeldOpen(const QString &path);
// True when an office lock file ".~lock.<name>#" lies beside the file.
bool OfficeLockFilePresent(const QString &path);

// --- An edit ------------------------------------------------------------------------------------------

// Called when the row is locked by another user: gets the retry (true once the row is taken) and
// returns false when the user gave up. Without one, a locked row fails the edit with the lock error.
using xLockWaitFn = std::function<bool(const std::function<bool()> &retry)>;

// One external edit of the store's current document, from the working file to the write-back.
// The store's doc row stays in edit mode (locked) from the start until Finish.
class xExternalEdit
{
public:
    explicit xExternalEdit(xOleDocSaver &saver);
    ~xExternalEdit(); // detaches an unfinished edit (Detach): its working file is never deleted under the
                      // editor
    xExternalEdit(const xExternalEdit &) = delete;
    // (An edit still running when this object goes is detached, never ended: see Detach.)
    xExternalEdit &operator=(const xExternalEdit &) = delete;

    // Image or PDF document id: writes its content to the working file temp_dir + the sanitised file name
    // and starts the editor: with through_shell the default application of the content's MIME type, else
    // the editor command. False (nothing left behind) when there is no row, the user gave up waiting for
    // a locked row, the document is an embedded object, or the editor cannot be started. Throws xError
    // when the working file cannot be written.
    bool ExtractForEditing(int id, const QString &file_name, bool through_shell,
                           const QString &editor_command, const xLockWaitFn &wait = {});
    // Embedded object id: its native file goes to temp_dir + the sanitised caption + the class's extension
    // and is opened in the application registered for the class's MIME type. False as above.
    bool OpenForEditing(int id, const QString &caption, const xLockWaitFn &wait = {});

    bool Active() const { return active_; }
    // Whether the start failed after all: the desktop's opener ended with an error (no application is set
    // up for the type), or the application ended with an error at once without touching the file. The
    // edit must then be abandoned (Finish(false)); ErrorMessage says why.
    bool StartFailed();
    // Why the last start failed when no editor could be started; empty otherwise (a missing row or a
    // user who gave up waiting is no error).
    QString ErrorMessage() const { return error_; }
    QString WorkFile() const { return work_file_; }
    // The kind of the document being edited.
    int Kind() const { return kind_; }
    // Whether the end can be seen: false when the application could only be handed the file (no process
    // of ours to watch); the window then offers "Finish editing".
    bool Observable() const { return observable_; }
    // The end of the edit: the started process has ended, no process holds the working file open and no
    // office lock file is beside it. Always false while not observable.
    bool EditEnded() const;
    // The working file's modification time differs from when it was written.
    bool FileChanged() const;
    // Whether the question is asked at the end: always for an embedded object, else when the file changed.
    bool ShouldAsk() const { return active_ && (kind_ == 1 || FileChanged()); }

    // The editor's process identifier (0 when none runs for this edit).
    qint64 ProcessId() const { return pid_; }
    // Ends the edit. With write_back: writes the edited file through FlushDocument (an image must be
    // JPEG, else the JPEG error is thrown and nothing is updated; an embedded object is rebuilt with its
    // new native file when that changed) and sets the entry's d_modified to now and
    // doc_size to the stored size. The working file is deleted and the row's lock released in any case.
    // Returns whether the entry was updated.
    bool Finish(bool write_back);
    // Lets go of a running edit without ending it: the row's lock is released, the working file and its
    // record stay (the editor may still save into it), so the next start offers to write it back.
    void Detach();
    // Takes up an edit left by a run that ended (see SweepWorkingFolders): the row is locked again and the
    // edit is active on the left working file, ready for Finish. False when the document is gone.
    bool Resume(int id, const QString &work_file, qint64 work_time);

private:
    bool LockRow(const xLockWaitFn &wait);
    void WriteRecord();
    QByteArray StoredContent();
    bool Start(const QStringList &command);
    bool ProcessRunning() const;
    void Abandon();
    QString NoApplicationMessage() const;

    xOleDocSaver &saver_;
    qint64 pid_ = 0; // the started editor, a child of this process
    mutable bool ended_ = false;
    mutable int exit_status_ = 0;
    QElapsedTimer started_;
    QString mime_type_; // what the document is, for the message when no application opens it
    QString type_name_;
    QString error_;
    QString work_file_;
    qint64 work_time_ = 0;
    int id_ = 0;
    int kind_ = 0;
    bool active_ = false;
    bool observable_ = true;
};

// --- Edits left by runs that ended ------------------------------------------------------------------

// A working file of an edit whose program ended before the edit did (killed, crashed, ended without the
// question), with what is needed to write it back.
struct xLeftEdit
{
    QString folder;    // the ended run's working folder
    QString work_file; // the edited file
    QString caption;   // its name as shown
    QString database;  // where the document lives (a connection string with passwords masked)
    int doc_id = 0;
    qint64 work_time = 0; // the file's time when it was handed to the editor
};

// Working folders of runs that have ended (their owner process is gone): edits whose file was changed
// after it was handed out are returned, to be offered for writing back; every other leftover is removed.
// Folders of running programs are left alone.
QList<xLeftEdit> SweepWorkingFolders();
// The database location as the edit records name it (passwords masked), to match a left edit with the
// open database.
QString EditRecordDatabase(const xOleDocSaver &saver);
// Writes a left edit back into the store's database and removes it. Throws xError (the row is locked,
// the file is no JPEG ...), leaving it in place.
bool WriteBackLeftEdit(xOleDocSaver &saver, const xLeftEdit &edit);
// Removes a left edit's file and record (and its folder once nothing is left in it).
void DiscardLeftEdit(const xLeftEdit &edit);

// Sets the doc_refs entry of the document: d_modified to now, doc_size to size.
void UpdateEntryAfterEdit(xOleDocSaver &saver, int doc_id, qint64 size);

// --- Export -------------------------------------------------------------------------------------------

// The extension a chosen export filter adds: the pattern part of a "description|*.ext|" entry without
// its leading "*" (".ext"); empty for an empty filter.
QString ExportFilterExtension(const QString &filter_entry);
// The file an export writes: the name as chosen when it ends with the filter's extension in any letter case,
// else the name with the extension appended in lower case ("letter" -> "letter.docx", "A.JPG" stays).
QString ExportPathWithExtension(const QString &name, const QString &filter_entry);

// Writes document id to path (replacing it): an image in the format the path's extension names (BMP,
// TIF/TIFF one page, JPG quality 90, PNG, PCX, TGA, GIF), a PDF as its bytes, an embedded object as its
// native file when the extension is the class's native one, else as the compound file. Loads the
// document first (load = false uses the store's current document). False when no row has the
// identifier. Throws xError for an extension no image writer knows and for write failures.
bool ExportDocument(xOleDocSaver &saver, int id, const QString &path, bool load = true);
