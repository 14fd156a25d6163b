// Creating single documents: the three rows of a new document (its content in doc, its entry in
// doc_refs, its place in referenc), written in one transaction, with the entry's type text and icons.
#pragma once

#include "core/store/doc_classes.h"
#include "core/store/doc_saver.h"
#include "core/store/ico_format.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class xDbTransaction;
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
// Icons of a PDF: its first page, or a drawn PDF icon when the file does not render.
IconPair PdfIcons(const QString &path);
// Icons of the store's current (new) document: an image its own picture, a PDF its first page (read
// from pdf_file), an embedded object its class's icons.
IconPair NewDocumentIcons(const xOleDocSaver &doc_saver, const QString &pdf_file = {});

// A new document made ready before any row is written: its content, entry name, date and icons. Making
// one touches no database and no widget, so a worker thread may prepare files while another thread
// stores them.
struct xPreparedDocument
{
    xNewContent content;
    QString name;
    QDateTime when;
    IconPair icons; // empty for an embedded object: its class's icons are taken when it is stored
};

// A file made ready for import: the content as MakeFileContent makes it, the name without the last
// extension, the file's modification time, the icons of an image or a PDF; bounds go into an embedded
// object's stored header. Throws xError.
xPreparedDocument PrepareDocumentFromFile(const QString &path, bool compress, const QRect &bounds = QRect());

// Writes the three rows of a prepared document into the folder in one transaction, on the thread of the
// target's connection, and leaves it the store's current document. Returns the new identifier. Throws
// xError with nothing stored.
int StorePreparedDocument(xDocTarget &target, xPreparedDocument &doc, const QString &notes, int folder_id);

// Imports the file into the folder and returns the new identifier. The file's kind follows its path,
// its name the file name without its last extension, its dates its modification time. Throws xError
// (the file cannot be read or decoded, no identifier, a database error) with nothing stored.
int AddDocumentFromFile(xDocTarget &target, const QString &path, const QString &notes, int folder_id);

// The new documents of one import, committed together. A durable commit (one that survives a power cut)
// costs as much for one document as for hundreds, so the documents are committed once enough of them,
// of their bytes or of time have gathered, when the import has nothing to store for a moment, and at its
// end. Each document is still written in a transaction of its own within the batch (a savepoint): one
// that fails leaves nothing behind and the others stay. A document counts as stored once its batch is
// committed. This is the one place where imports decide when to commit.
class xImportBatch
{
public:
    static constexpr int kMaxDocuments = 256;
    static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;
    static constexpr int kMaxAgeMs = 1000;
    // How long an import waits for its next document before it commits what it has.
    static constexpr int kIdleMs = 200;

    // Told of every batch once its commit is over: its identifiers in the order they were issued, and an
    // empty error, or the error that made the commit fail (those documents are not stored then).
    using Committed = std::function<void(const QList<int> &ids, const QString &error)>;

    explicit xImportBatch(xDocTarget &target, Committed committed = {});
    // Commits what is pending.
    ~xImportBatch();
    xImportBatch(const xImportBatch &) = delete;
    xImportBatch &operator=(const xImportBatch &) = delete;

    // StorePreparedDocument within the batch; commits when the batch is full. Throws xError with nothing
    // of this document stored (the batch goes on).
    int Store(xPreparedDocument &doc, const QString &notes, int folder_id);
    // Commits the pending documents now: at the end, when the import waits (a slow file, a question or a
    // message for the user), and before anything else uses the connection. False when the commit failed.
    bool Commit();
    int PendingCount() const { return int(pending_.size()); }

private:
    xDocTarget &target_;
    Committed committed_;
    std::unique_ptr<xDbTransaction> txn_;
    QList<int> pending_;
    qint64 bytes_ = 0;
    QElapsedTimer age_;
};

// Imports the files in the order given: several are prepared at once on worker threads (xPreparePool)
// while this thread stores them one by one, in that order, in batches (xImportBatch). A file that fails
// goes to on_error with its message (nothing of it is stored) and the others go on; on_stored hears of
// every document once it is committed. Returns the new identifiers in the order they were issued.
QList<int> ImportFileList(xDocTarget &target, const QStringList &paths, const QString &notes, int folder_id,
                          const std::function<void(int id, const QString &path)> &on_stored,
                          const std::function<void(const QString &path, const QString &message)> &on_error);

// Imports the files from the last to the first, the order the import command has always used, as
// ImportFileList does.
QList<int> ImportFiles(xDocTarget &target, const QStringList &paths, const QString &notes, int folder_id,
                       const std::function<void(const QString &path, const QString &message)> &on_error);

// A new empty document of the class (ProgID) named name in the folder; returns its identifier.
// Throws xError with nothing stored.
int AddDocumentFromClass(xDocTarget &target, const QString &name, const QString &notes, const QString &progId,
                         int folder_id);

// A scanned page as a new image document named name in the folder; returns its identifier. The page is
// stored as JPEG and never compressed, while the entry's compressed column records the setting. Throws
// xError with nothing stored. The page's text is queued for recognition.
int AddDocumentFromScanner(xDocTarget &target, const QString &name, const QString &notes, int folder_id,
                           const QImage &page);
// Scanned pages already made into one PDF file (pdf) as a new PDF document, stored like a scanned page
// (uncompressed); first_page gives its icons. Throws xError with nothing stored.
int AddScannedPdf(xDocTarget &target, const QString &name, const QString &notes, int folder_id,
                  const QByteArray &pdf, const QImage &first_page);
