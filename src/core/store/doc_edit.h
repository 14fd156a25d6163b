// Editing a stored document outside the database and writing it back: the working file, the started
// application, watching for the end of the edit, the write-back.
#pragma once

#include "core/db/kinds.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

class xOleDocSaver;

// A plain file name for a working file: path separators ("\", "/") and the characters file systems refuse
// (":", "*", "?", '"', "<", ">", "|") become "_", so "a\b:c.jpg" is "a_b_c.jpg". An empty or dot-only
// name becomes "document".
QString SanitizeWorkFileName(const QString &name);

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

    // Image or PDF document id: writes its content to the working file, the sanitised file name in a
    // folder of this edit's own in the edits folder (EditsFolder), and starts the editor: with
    // through_shell the default application of the content's MIME type, else the editor command. False
    // (nothing left behind) when there is no row, the user gave up waiting for a locked row, the document is
    // an embedded object, or the editor cannot be started. Throws xError when the working file cannot be
    // written.
    bool ExtractForEditing(int id, const QString &file_name, bool through_shell,
                           const QString &editor_command, const xLockWaitFn &wait = {});
    // Embedded object id: its native file goes to the sanitised caption + the class's extension in a folder
    // of this edit's own, and is opened in the application registered for the class's MIME type. False as
    // above.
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
    // The kind of the document being edited (while Active).
    DocumentKind Kind() const { return kind_; }
    // Whether the end can be seen: false when the application could only be handed the file (no process
    // of ours to watch); the window then offers "Finish editing".
    bool Observable() const { return observable_; }
    // The end of the edit: the started process has ended, no process holds the working file open and no
    // office lock file whose application still runs is beside it (OfficeLockHeld). Always false while not
    // observable.
    bool EditEnded() const;
    // The started program ended a few seconds ago, yet the file is still held open or locked (the
    // application that has it runs on, or left a lock behind): the window offers "Finish editing".
    bool EndUnclear() const;
    // The working file's modification time differs from when it was written.
    bool FileChanged() const;
    // Whether the question is asked at the end: always for an embedded object, else when the file changed.
    bool ShouldAsk() const { return active_ && (kind_ == DocumentKind::Ole || FileChanged()); }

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
    QString NewWorkFile(const QString &file_name);
    void WriteRecord();
    bool Start(const QStringList &command);
    bool ProcessRunning() const;
    void Abandon();
    QString NoApplicationMessage() const;

    xOleDocSaver &saver_;
    qint64 pid_ = 0; // the started editor, a child of this process
    mutable bool ended_ = false;
    mutable int exit_status_ = 0;
    mutable QElapsedTimer ended_at_; // since the started program was seen ended
    QElapsedTimer started_;
    QString mime_type_; // what the document is, for the message when no application opens it
    QString type_name_;
    QString error_;
    QString work_file_;
    QString edit_dir_;     // the folder the working file is in
    bool own_dir_ = false; // the folder is this edit's alone, removed with it
    qint64 work_time_ = 0;
    int id_ = 0;
    DocumentKind kind_ = DocumentKind::Ole;
    bool active_ = false;
    bool observable_ = true;
};

// Sets the doc_refs entry of the document: d_modified to now, doc_size to size.
void UpdateEntryAfterEdit(xOleDocSaver &saver, int doc_id, qint64 size);
