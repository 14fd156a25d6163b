// Creating single documents: the three rows of a new document (its content in doc, its entry in
// doc_refs, its place in referenc), written in one transaction, with the entry's type text and icons.
#pragma once

#include "core/db/db_limits.h"
#include "core/store/doc_classes.h"
#include "core/store/doc_saver.h"
#include "core/store/ico_format.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class xPVXDataSet;

// Where new documents go: the store and the facades on referenc and doc_refs, all on the store's
// connection (the window's ds_refs and ds_docs, or a command's own).
struct xDocTarget
{
    xOleDocSaver &doc_saver;
    xPVXDataSet &ds_refs; // referenc
    xPVXDataSet &ds_docs; // doc_refs
    bool use_compression = false;
};

// The type text of the store's current document: "Image" (text 1060), "PDF Document" (1061), or the
// embedded object's user type name (empty without an object).
QString DocTypeName(const xOleDocSaver &doc_saver);

// Icons of a class: the icon theme's icon of the class when a GUI application is running and the theme
// has it, else a picture drawn here. Never empty.
IconPair ClassIcons(const xDocClass *cls);
// The icons drawn here for a class (what ClassIcons gives when the theme has no icon for it).
IconPair BuiltInClassIcons(const xDocClass *cls);
// Icons of a PDF (its bytes): its first page, or a drawn PDF icon when they do not render.
IconPair PdfIcons(const QByteArray &pdf);
// The drawn image or PDF icons (DrawnIcons of "image-x-generic" or "application-pdf"), made once per run:
// what a new image or PDF document shows until its own are drawn, or when its content gives none.
IconPair DrawnKindIcons(DocumentKind kind);
// Icons of the store's current (new) document: an image its own picture, a PDF the drawn PDF icon, an
// embedded object its class's icons.
IconPair NewDocumentIcons(const xOleDocSaver &doc_saver);

// A new document made ready before any row is written: its content, entry name, date and icons. Making
// one touches no database and no widget, so a worker thread may prepare files while another thread
// stores them.
struct xPreparedDocument
{
    xNewContent content;
    QString name;
    QDateTime when;
    IconPair icons;           // empty for an embedded object: its class's icons are taken when it is stored
    QString warning;          // stored, but the user should know (a picture that is incomplete)
    QString source;           // the file it came from, for messages
    bool icons_later = false; // icons are its kind's until the icon maker draws its own (see icon_maker.h)
};

// A file made ready for import: the content as MakeFileContent makes it, the name without the last
// extension, the file's modification time, the icons of an image or a PDF; bounds go into an embedded
// object's stored header. The file is checked before it is read (see xImportFile; work_dir holds the link
// to a name that is not UTF-8) and, given a database's limit (DocumentSizeLimit), refused when that
// database could not hold it. With icons_later (bulk imports into a database with doc_icon_work) a PDF and
// a photo without an embedded thumbnail get their kind's icons and are left to the icon maker. Touches no
// database, so any thread may call it. Throws xError.
xPreparedDocument PrepareDocumentFromFile(const QString &path, bool compress, const QRect &bounds = QRect(),
                                          const xDocumentSizeLimit *limit = nullptr,
                                          const QString &work_dir = {}, bool icons_later = false);

// Writes the three rows of a prepared document into the folder in one transaction, on the thread of the
// target's connection, and leaves it the store's current document. Returns the new identifier. Throws
// xError with nothing stored.
int StorePreparedDocument(xDocTarget &target, xPreparedDocument &doc, const QString &notes, int folder_id);

// Imports the file into the folder and returns the new identifier. The file's kind follows its path,
// its name the file name without its last extension, its dates its modification time. Before anything is
// read the file is checked (what it is, that it can be read, that the database can hold its size). The
// folder is checked and locked inside the document's transaction, so a folder deleted meanwhile fails the
// file instead of leaving the document in no folder. Throws xError (the file cannot be read or decoded,
// it is too large, the folder is gone, no identifier, a database error) with nothing stored. *warning
// gets what the user should know of a document that was stored (an incomplete picture).
int AddDocumentFromFile(xDocTarget &target, const QString &path, const QString &notes, int folder_id,
                        QString *warning = nullptr);

// Called for each file of an import: its path and the new identifier, or its path and a message.
using xImportStored = std::function<void(const QString &path, int id)>;
using xImportMessage = std::function<void(const QString &path, const QString &message)>;

// What an import did: the identifiers in the order they were issued, and whether it had to stop.
struct xBatchImportResult
{
    QList<int> ids;
    int failed = 0;
    bool reconnected = false; // a lost server connection was made again on the way
    bool stopped = false;     // the connection was lost and could not be made again
    QString stop_message;     // says so, with how many files were stored
};

// Imports the files in the given order. The files are prepared (read, decoded, encoded, icons made,
// compressed) on `workers` threads (0: one per processor core, -1: none, all on this thread), a bounded
// number ahead of the writer, while this thread alone stores them, in the given order, so identifiers
// follow that order whatever the workers do. Documents are committed in batches (a few dozen, or half a
// second's worth): a document is reported through on_stored only once it is committed, so a document
// reported stored survives a crash or a power cut. A file that fails goes to on_error (nothing of it is
// stored) and the others go on; on_warning gets the warnings of stored documents. A server connection
// lost on the way is made again once and the files of the lost batch are imported again; when that
// fails the import stops with a message saying how many files were stored.
xBatchImportResult ImportFilesInBatches(xDocTarget &target, const QStringList &paths, const QString &notes,
                                        int folder_id, const xImportStored &on_stored,
                                        const xImportMessage &on_error, const xImportMessage &on_warning = {},
                                        int workers = 0);

// Imports the files from the last to the first, the order the import command has always used. A file
// that fails goes to on_error with its message (nothing of it is stored) and the others go on; a stored
// document with a warning (an incomplete picture) goes there too, its message saying it was stored.
// Returns the new identifiers in the order they were issued.
QList<int> ImportFiles(xDocTarget &target, const QStringList &paths, const QString &notes, int folder_id,
                       const std::function<void(const QString &path, const QString &message)> &on_error);

// A new empty document of the class (ProgID) named name in the folder; returns its identifier. The entry's
// printable column takes printable (the New document dialog's documents are printable through their
// application; a quick document's entry has always recorded 0). Throws xError with nothing stored.
int AddDocumentFromClass(xDocTarget &target, const QString &name, const QString &notes, const QString &progId,
                         int folder_id, int printable = 1);

// A scanned page as a new image document named name in the folder; returns its identifier. The page is
// stored as JPEG and never compressed, while the entry's compressed column records the setting. Throws
// xError with nothing stored. The page's text is queued for recognition.
int AddDocumentFromScanner(xDocTarget &target, const QString &name, const QString &notes, int folder_id,
                           const QImage &page);
// Scanned pages already made into one PDF file (pdf) as a new PDF document, stored like a scanned page
// (uncompressed); first_page gives its icons. Throws xError with nothing stored.
int AddScannedPdf(xDocTarget &target, const QString &name, const QString &notes, int folder_id,
                  const QByteArray &pdf, const QImage &first_page);
