// xOleDocSaver, the document store: reads and writes the content of one `doc` row in its stored form and
// holds the current document (kind, class, decoded image, embedded object, working file) for the preview.
#pragma once

#include "core/db/kinds.h"
#include "core/db/pvx_dataset.h"
#include "core/store/ole_object.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// Modification time of a file as recorded in work_file_time: milliseconds since the epoch, 0 when the
// file does not exist.
qint64 FileTimeStamp(const QString &path);

// The bytes of the file; throws xError naming the file when it cannot be read.
QByteArray ReadWholeFile(const QString &path);

// A document's doc row as it is stored: its class name (trimmed), its content in the stored form and
// whether that form is compressed.
struct xStoredDocument
{
    QString class_name;
    QByteArray stored;
    bool compressed = false;
    // The content itself, decompressed when it is stored compressed (throws xError when that fails).
    QByteArray Content() const;
};
// The document's doc row read through link; none when there is no such document. Throws xError for a
// database error.
std::optional<xStoredDocument> ReadStoredDocument(xDbLink &link, int doc_id);

// The content of a new document made in memory: its kind and class, the decoded picture or the object,
// and the stored form as it goes into doc.document. Making one touches no database and no store object,
// so any thread may make it.
struct xNewContent
{
    DocumentKind kind = DocumentKind::Ole;
    QString class_name;
    QImage image; // an image document's picture (reduced, when image_is_reduced: for icons only)
    bool image_is_reduced = false; // a JPEG stored as its own bytes; image is a small copy of it (or null)
    bool icons_later = false;      // a picture that needs a decode for its icons: none was made yet
    xOleObject object;             // an embedded document's object
    QByteArray stored;             // the stored form, compressed when `compressed` is set
    bool compressed = false;
};

// The content of the file at path: its kind by its path (KindOfFile), an image decoded and stored as JPEG
// (a baseline JPEG photo stored as its own bytes, see IsStorableJpeg),
// a PDF as its bytes, any other file embedded with bounds in its stored header. Throws xError when the file
// cannot be read or decoded. With icons_later a JPEG photo stored as its own bytes that carries no usable
// thumbnail is not decoded for its icons (icons_later is set on the content: they are drawn afterwards).
xNewContent MakeFileContent(const QString &path, bool compress, const QRect &bounds = QRect(),
                            bool icons_later = false);

// The picture a JPEG photo's icons are made from (JpegIconPicture at the icons' source size): its embedded
// thumbnail, or with decode a reduced decode of the photo. Null when none can be had.
QImage PhotoIconPicture(const QByteArray &jpeg, bool decode = true);

class xOleDocSaver
{
public:
    // doc_set is the window's facade on the doc table; it must have its connection. The store makes its
    // own counters facade on the same connection, closes doc_set and makes its private working folder.
    // Throws xError when the working folder cannot be made.
    explicit xOleDocSaver(xPVXDataSet &doc_set, const QString &table = QStringLiteral("doc"));
    ~xOleDocSaver();
    xOleDocSaver(const xOleDocSaver &) = delete;
    xOleDocSaver &operator=(const xOleDocSaver &) = delete;

    // --- State, read by the preview, editing, export and the creation paths ---------------------------
    // Length of the BLOB last read or written (the compressed length when compressed).
    qint64 stored_size() const { return stored_size_; }
    // Kind of the current content, and the ProgID of its object or the image or PDF marker.
    DocumentKind kind() const { return kind_; }
    const QString &class_name() const { return class_name_; }
    // The current image (null when it did not decode) and embedded object.
    const QImage &image() const { return image_; }
    const xOleObject &object() const { return object_; }
    // Where the preview shows the object; saved in the stored form's header.
    QRect container_bounds() const { return container_bounds_; }
    // Working file of the current content (the PDF shown, the file given to an editor), or empty.
    const QString &work_file() const { return work_file_; }
    // The private working folder, with a trailing "/".
    const QString &temp_dir() const { return temp_dir_; }
    // Where the database is (the doc facade's data source type).
    DataSourceType db_kind() const { return db_kind_; }
    // An external editor has been started on the current content and its edit has not ended.
    bool external_edit() const { return external_edit_; }

    xPVXDataSet &content_set() const { return doc_set_; }
    xPVXDataSet &counter_set() const { return *counters_; }

    // --- Content operations --------------------------------------------------------------------------
    // Makes the stored form of the current content (before compression). Returns false and leaves out
    // empty when nothing changed: an image or PDF whose working file still has work_file_time. Throws
    // xError when a working file cannot be read or an edited image file is not JPEG, and for a null image.
    bool ProduceContent(QByteArray &out);
    // Writes the current content into the current row of the doc facade, compressed when compress_next
    // says so, and posts it; block (a PDF held in memory) is written instead of the produced content.
    // Nothing is touched when nothing was produced (the stored content is never emptied). Returns whether
    // the row was written; work_file is empty afterwards.
    bool WriteContent(const QByteArray *block = nullptr);
    // Posts pending field changes of the doc facade, then writes the content back when it may have
    // changed: an object that was modified while current, or any image or PDF.
    bool FlushDocument(const QByteArray *block = nullptr);
    // Reads row id and makes its content current. False when no row has the identifier. Throws xError
    // for a broken stored content (the bzip2 error name, or the object's header error).
    bool LoadDocument(int id);
    // Makes content (the stored form, decompressed) current, by the current row's name.
    void ShowContent(const QByteArray &content, int id);

    // --- Creation: each makes a new doc row, leaves it current and returns its identifier -------------
    // The content is made in memory before the identifier is issued, so a file that cannot be read or
    // decoded consumes no identifier and writes no row. Throws xError, also when no identifier can be
    // issued (the counter answered -1). The caller wraps the whole new document in one transaction.
    int CreateFromFile(const QString &path, const QByteArray *pdf_block, bool compress);
    // A new empty document of the class, from the generated template.
    int CreateFromClass(const QString &progId, bool compress);

    // The two halves of a creation, for callers that hold a transaction only while rows are written:
    // Prepare* makes the current document and its stored form (compressed as asked) in memory;
    // StorePrepared issues the identifier and appends the doc row with that content.
    void PrepareFromFile(const QString &path, const QByteArray *pdf_block, bool compress);
    void PrepareFromClass(const QString &progId, bool compress);
    // Makes content made elsewhere (on another thread, say) the current document, ready for StorePrepared.
    void AdoptPrepared(xNewContent content);
    // An image that is already in memory (a scanned page); stored as JPEG and never compressed, which
    // would gain nothing on JPEG bytes.
    void PrepareFromImage(const QImage &picture);
    int StorePrepared();
    // Length of the prepared stored form (what StorePrepared writes).
    qint64 PreparedSize() const { return pending_.size(); }

    // --- What other parts change in the current document --------------------------------------------
    void SetContainerBounds(const QRect &bounds) { container_bounds_ = bounds; }
    // The selected document's kind when its content is not loaded (the preview is off): an image or PDF
    // also takes its marker as the class name; the content stays as it was.
    void NoteStoredKind(DocumentKind kind);

    // --- Editing outside the database ----------------------------------------------------------------
    // The start of an edit: stored_size is cleared, then LoadDocument.
    bool LoadForEditing(int id);
    // The current row's content as stored, decompressed; stored_size becomes the length of its BLOB.
    // Throws xError (the bzip2 error name for a broken stored content).
    QByteArray ReadCurrentContent();
    // An edit of the current document runs on work_file, written or chosen at work_time (FlushDocument
    // writes an image or PDF back when the file's time differs); the record and the content are current.
    // external: a program was started on it.
    void BeginEdit(const QString &work_file, qint64 work_time, bool external);
    // The edited native file of the current object: the object carries these bytes now, its class and
    // file name kept, and counts as modified.
    void TakeEditedNativeFile(const QByteArray &native);
    // The current object counts as changed since it was last written, so FlushDocument writes it back.
    void MarkObjectModified() { object_modified_ = true; }
    // The edit has ended: its working file is no longer the current content's.
    void EndEdit();
    // The next write-back stores the content as the current row is stored, compressed or not (an edit
    // taken up from an ended run, whatever creation this run did last).
    void KeepStoredForm();

private:
    void BeginCreation(bool compress);
    void FinishPreparing();
    void DropShownPdf();

    QString table_name_; // the table whose rows are read by identifier
    qint64 stored_size_ = 0;
    DocumentKind kind_ = DocumentKind::Ole;
    QString class_name_;
    QImage image_;
    xOleObject object_;
    bool object_modified_ = false; // the object changed since it was last written
    QRect container_bounds_;
    QString work_file_;
    qint64 work_file_time_ = 0; // modification time of work_file_ when written or chosen; 0 none
    QString temp_dir_;
    DataSourceType db_kind_ = DataSourceType::Local;
    bool compress_next_ = true;    // the next content write compresses
    bool content_current_ = false; // record and preview hold the current document
    bool external_edit_ = false;

    xPVXDataSet &doc_set_;
    std::unique_ptr<xPVXDataSet> counters_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString shown_pdf_;  // PDF working file written by ShowContent, removed when the next one is shown
    QByteArray pending_; // the BLOB of a prepared creation until StorePrepared writes it
    bool prepared_ = false;
};
