// The commands of bulk import and the clipboard, as the main window calls them: the Import Wizard with its
// import, Copy of a document, Paste into a folder, and whether Paste is usable now.
#pragma once

#include "ui/docs/doc_batch.h"

#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;
class QWidget;
class Timp_wiz;
class Tnd_props;
class Twait_f;
class xDocDatabase;
class xOleDocSaver;
struct xImportTree;

// What the commands work with: the window that owns their boxes, the open database and its store, the
// settings they follow and the shared dialogs they use.
struct xImportEnv
{
    QWidget *owner = nullptr;
    xDocDatabase *db = nullptr;
    xOleDocSaver *doc_saver = nullptr; // the window's store: a created document becomes its current one
    bool use_compression = false;
    bool sort_folders = false;     // the order of the folder tree the wizard shows
    Twait_f *wait_f = nullptr;     // busy window of the wizard's scan
    Tnd_props *nd_props = nullptr; // name and notes of pasted content that brings no name
};

// What a command created, for the window to show: reload the folder tree when folders is not empty,
// list the selected folder again when documents is not empty.
struct xImportOutcome
{
    QList<int> folders;   // folders made (the wizard's roots, pasted folders)
    QList<int> documents; // documents made, in the order of their identifiers
    bool stopped = false; // the user stopped the import
};

// "Import Wizard...": shows the wizard and, when it ends with "Finish", imports what it found below the
// chosen folder with the progress dialog. Nothing happens without an open database or when cancelled.
xImportOutcome RunImportWizard(Timp_wiz &wizard, const xImportEnv &env);

// The wizard's import of a found-documents tree below dest_id (0: the top level) with the progress dialog
// in wizard mode; the tree is used up root by root.
xImportOutcome ImportTreeWithProgress(xImportTree &tree, int dest_id, const xImportEnv &env);
// Pasted files and folders imported into folder with the progress dialog in paste mode.
xImportOutcome ImportPastedFilesWithProgress(const QStringList &paths, int folder, const xImportEnv &env);

// Copy: puts the document on the system clipboard (see MakeCopyMimeData). An error is reported in a box;
// false then.
bool CopyDocument(const xImportEnv &env, int doc_id);
// Copy of several documents: every one of them on the clipboard (xCopyBuilder), read one at a time with
// progress; those that cannot be read are said at the end and left out. False when none could be copied.
bool CopyDocuments(const xImportEnv &env, const QList<xBatchDoc> &docs);

// Paste: new documents of folder_id from the clipboard: files and folders through the progress dialog,
// the program's own copies, virtual files (each a PDF document of its own), pictures, and a file's bytes
// under a MIME type of a document type. Refused with a box when nothing usable is there (text 1013) or no
// folder is given (1011).
xImportOutcome PasteDocuments(const xImportEnv &env, int folder_id);
// The same from given MIME data instead of the system clipboard.
xImportOutcome PasteDocuments(const xImportEnv &env, int folder_id, const QMimeData *data);

// Whether Paste has something usable on the system clipboard (UpdatePasteCommand), or in data.
bool UpdatePasteCommand(const xImportEnv &env);
bool CanPaste(const xImportEnv &env, const QMimeData *data);
