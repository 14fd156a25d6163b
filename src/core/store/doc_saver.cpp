// xOleDocSaver: stored forms of document contents (object stream, JPEG, PDF bytes, optionally bzip2) and
// the current document they are read into. Contents are made in memory before any row is touched.
#include "core/store/doc_saver.h"

#include "core/db/counters.h"
#include "core/db/doc_table.h"
#include "core/db/kinds.h"
#include "core/db/record_lock.h"
#include "core/shell/errors.h"
#include "core/shell/safe_file.h"
#include "core/store/compression.h"
#include "core/store/ico_format.h"
#include "core/store/image_codec.h"
#include "core/store/left_edits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Width of doc.name; a longer class name would make some engines refuse the row.
constexpr int kDocNameWidth = 40;

} // namespace

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw xError(u"Cannot read \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw xError(u"Cannot read \"%1\": %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

QByteArray xStoredDocument::Content() const
{
    return compressed ? DecompressContent(stored) : stored;
}

std::optional<xStoredDocument> ReadStoredDocument(xDbLink &link, int doc_id)
{
    std::optional<xDocRow> row = ReadDocRow(link, doc_id);
    if (!row)
        return std::nullopt;
    return xStoredDocument{row->name.trimmed(), std::move(row->document), row->compressed == 1};
}

namespace {

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    WriteFileSafely(path, bytes);
}

// The picture icons are made from: a few times their size, so they scale down smoothly. A camera's
// embedded thumbnail serves from twice the large icon's side.
constexpr int kIconSourceSide = 256;
constexpr int kMinIconSourceSide = 2 * kLargeIconSide;

// The whole file when it starts as a JPEG does, else nothing (other images are read by their decoder).
QByteArray ReadJpegFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.peek(3) != QByteArrayLiteral("\xFF\xD8\xFF"))
        return {};
    return file.readAll();
}

} // namespace

QImage PhotoIconPicture(const QByteArray &jpeg, bool decode)
{
    return JpegIconPicture(jpeg, kIconSourceSide, kMinIconSourceSide, decode);
}

xNewContent MakeFileContent(const QString &path, bool compress, const QRect &bounds, bool icons_later)
{
    if (QFileInfo fi(path); !fi.isFile() || !fi.isReadable())
        throw xError(u"Cannot open the file %1"_s.arg(QDir::toNativeSeparators(path)));
    xNewContent c;
    c.kind = KindOfFile(path);
    c.compressed = compress;
    QByteArray stored;
    switch (c.kind) {
    case DocumentKind::Ole:
        c.object = xOleObject::CreateFromFile(path);
        c.class_name = c.object.ProgId();
        stored = EncodeForm1(c.object.SaveCompoundFile(), bounds);
        break;
    case DocumentKind::Image: {
        c.class_name = kImageClassName;
        // A photo that is already a baseline JPEG keeps its own bytes: re-encoding would lose quality and
        // its metadata (date, camera, orientation). Its icons come from its embedded thumbnail or a
        // reduced decode, now or (icons_later) afterwards.
        QByteArray bytes = ReadJpegFile(path);
        if (IsStorableJpeg(bytes)) {
            c.image = PhotoIconPicture(bytes, !icons_later);
            c.icons_later = c.image.isNull() && icons_later;
            if (!c.image.isNull() || c.icons_later) {
                c.image_is_reduced = true;
                stored = std::move(bytes);
                break;
            }
        }
        // A file that does not decode is refused here instead of being stored as an empty image.
        c.image = LoadImageFileChecked(path);
        stored = EncodeJpeg(c.image);
        break;
    }
    default:
        c.class_name = kPdfClassName;
        stored = ReadWholeFile(path);
        break;
    }
    c.stored = compress ? CompressContent(stored) : std::move(stored);
    return c;
}

qint64 FileTimeStamp(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
}

xOleDocSaver::xOleDocSaver(xPVXDataSet &doc_set, const QString &table)
    : table_name_(table), db_kind_(doc_set.kind()), doc_set_(doc_set),
      counters_(std::make_unique<xPVXDataSet>(doc_set.kind()))
{
    if (!doc_set.Connection())
        throw xError(u"The document store needs an open database"_s);
    counters_->SetConnection(doc_set.Connection());
    counters_->SetSQL(kCountersStatement);
    doc_set_.Close();
    // A folder of our own (mode 0700): working files never meet other users' or runs' files.
    dir_ = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(u"folioquell-XXXXXX"_s));
    if (!dir_->isValid())
        throw xError(u"Cannot create a working folder: %1"_s.arg(dir_->errorString()));
    temp_dir_ = dir_->path() + u'/';
    // Who owns the folder: a later start sweeps folders whose owner has ended (and offers their edits).
    WriteOwnerRecord(temp_dir_);
}

xOleDocSaver::~xOleDocSaver()
{
    DropShownPdf();
}

void xOleDocSaver::DropShownPdf()
{
    // Only the preview's own file goes; files handed to editors have names of their own.
    if (!shown_pdf_.isEmpty())
        QFile::remove(shown_pdf_);
    shown_pdf_.clear();
}

bool xOleDocSaver::ProduceContent(QByteArray &out)
{
    out.clear();
    switch (kind_) {
    case DocumentKind::Image:
        if (work_file_.isEmpty()) {
            out = EncodeJpeg(image_);
            class_name_ = kImageClassName;
            return true;
        }
        if (work_file_time_ == 0 || FileTimeStamp(work_file_) == work_file_time_)
            return false;
        out = ReadWholeFile(work_file_);
        CheckJpeg(out);
        class_name_ = kImageClassName;
        return true;
    case DocumentKind::Pdf:
        if (work_file_.isEmpty() || FileTimeStamp(work_file_) == work_file_time_)
            return false;
        out = ReadWholeFile(work_file_);
        class_name_ = kPdfClassName;
        return true;
    default:
        if (object_.IsNull())
            throw xError(u"There is no embedded object to store"_s);
        out = EncodeForm1(object_.SaveCompoundFile(), container_bounds_);
        return true;
    }
}

bool xOleDocSaver::WriteContent(const QByteArray *block)
{
    QByteArray blob;
    if (block) {
        blob = *block;
    } else if (!ProduceContent(blob)) {
        // Nothing new: the stored content stays as it is rather than being emptied.
        return false;
    }
    if (compress_next_)
        blob = CompressContent(blob);

    xPVXDataSet &ds = doc_set_;
    ds.Edit();
    try {
        ds.FieldByName(u"document"_s).SetValue(blob);
        ds.FieldByName(u"compressed"_s).SetValue(compress_next_ ? 1 : 0);
        if (kind_ != DocumentKind::Ole && !block)
            ds.FieldByName(u"name"_s).SetValue(class_name_);
        ds.Post();
    } catch (...) {
        ds.Cancel();
        throw;
    }
    stored_size_ = blob.size();
    work_file_.clear();
    if (kind_ == DocumentKind::Ole)
        object_modified_ = false;
    return true;
}

bool xOleDocSaver::FlushDocument(const QByteArray *block)
{
    xPVXDataSet &ds = doc_set_;
    if ((ds.state() == xPVXDataSet::State::Edit || ds.state() == xPVXDataSet::State::Insert) && ds.Modified())
        ds.Post();
    if ((kind_ == DocumentKind::Ole && object_modified_ && content_current_) ||
        kind_ == DocumentKind::Image || kind_ == DocumentKind::Pdf)
        return WriteContent(block);
    return false;
}

bool xOleDocSaver::LoadDocument(int id)
{
    xPVXDataSet &ds = doc_set_;
    OpenDocRow(ds, table_name_, id);
    if (ds.RecordCount() == 0)
        return false;
    ds.First();
    QByteArray blob = ds.FieldByName(u"document"_s).AsBytes();
    stored_size_ = blob.size();
    if (ds.FieldByName(u"compressed"_s).AsInteger() == 1) {
        try {
            blob = DecompressContent(blob);
        } catch (const xError &e) {
            // The library's error name stays in the message, with what it means here.
            throw xError(u"The stored content of document %1 cannot be decompressed: %2 (%3)"_s.arg(id).arg(
                e.message(), Bzip2ErrorMeaning(e.message())));
        }
    }
    ShowContent(blob, id);
    return true;
}

void xOleDocSaver::ShowContent(const QByteArray &content, int id)
{
    const QString name = doc_set_.FieldByName(u"name"_s).AsString();
    // Whatever happens below, nothing of the previous document stays current.
    image_ = QImage();
    object_ = xOleObject();
    object_modified_ = false;
    kind_ = KindOfClassName(name);
    switch (kind_) {
    case DocumentKind::Image:
        class_name_ = kImageClassName;
        image_ = DecodeJpeg(content);
        break;
    case DocumentKind::Pdf: {
        class_name_ = kPdfClassName;
        const QString path = temp_dir_ + QString::number(id) + u".pdf"_s;
        if (shown_pdf_ != path)
            DropShownPdf();
        WriteWholeFile(path, content);
        shown_pdf_ = path;
        work_file_ = path;
        // Recorded so that writing back an unchanged preview file rewrites nothing.
        work_file_time_ = FileTimeStamp(path);
        break;
    }
    default: {
        class_name_ = name;
        xForm1 form = DecodeForm1(content);
        object_ = xOleObject::LoadCompoundFile(std::move(form.compound));
        if (!object_.ProgId().isEmpty())
            class_name_ = object_.ProgId();
        break;
    }
    }
}

void xOleDocSaver::BeginCreation(bool compress)
{
    stored_size_ = 0;
    work_file_.clear();
    work_file_time_ = 0;
    compress_next_ = compress;
    image_ = QImage();
    object_ = xOleObject();
    object_modified_ = false;
    pending_.clear();
    prepared_ = false;
}

void xOleDocSaver::FinishPreparing()
{
    QByteArray stored;
    // A new document always has content; nothing produced means the source could not be read.
    if (!ProduceContent(stored))
        throw xError(u"The document's content could not be read; nothing was stored"_s);
    pending_ = compress_next_ ? CompressContent(stored) : std::move(stored);
    prepared_ = true;
}

void xOleDocSaver::PrepareFromFile(const QString &path, const QByteArray *pdf_block, bool compress)
{
    BeginCreation(compress);
    if (pdf_block) {
        kind_ = DocumentKind::Pdf;
        class_name_ = kPdfClassName;
        pending_ = compress_next_ ? CompressContent(*pdf_block) : *pdf_block;
        prepared_ = true;
        return;
    }
    AdoptPrepared(MakeFileContent(path, compress, container_bounds_));
}

void xOleDocSaver::AdoptPrepared(xNewContent content)
{
    BeginCreation(content.compressed);
    kind_ = content.kind;
    class_name_ = std::move(content.class_name);
    // A reduced picture is only the icons' source: the document's picture is decoded from its stored
    // bytes when it is shown, so nothing ever writes the reduced one back.
    image_ = content.image_is_reduced ? QImage() : std::move(content.image);
    object_ = std::move(content.object);
    pending_ = std::move(content.stored);
    prepared_ = true;
}

void xOleDocSaver::PrepareFromClass(const QString &progId, bool compress)
{
    BeginCreation(compress);
    kind_ = DocumentKind::Ole;
    object_ = xOleObject::CreateFromClass(progId);
    class_name_ = object_.ProgId();
    FinishPreparing();
}

void xOleDocSaver::PrepareFromImage(const QImage &picture)
{
    BeginCreation(false);
    if (picture.isNull())
        throw xError(u"The scanner delivered no picture; nothing was stored"_s);
    kind_ = DocumentKind::Image;
    class_name_ = kImageClassName;
    image_ = picture;
    FinishPreparing();
}

int xOleDocSaver::StorePrepared()
{
    if (!prepared_)
        throw xError(u"There is no new document content to store"_s);
    const int id = NextDocumentId(*counters_);
    if (id < 0)
        throw xError(u"No identifier could be issued for the new document (%1); nothing was stored"_s.arg(
            LastCounterFailure()));

    xPVXDataSet &ds = doc_set_;
    OpenDocRow(ds, table_name_, id);
    ds.Append();
    try {
        ds.FieldByName(u"name"_s).SetValue(class_name_.left(kDocNameWidth));
        ds.FieldByName(u"id"_s).SetValue(id);
        ds.FieldByName(u"document"_s).SetValue(pending_);
        ds.FieldByName(u"doc_type"_s).SetValue(u"0"_s);
        ds.FieldByName(u"compressed"_s).SetValue(compress_next_ ? 1 : 0);
        ds.Post();
    } catch (...) {
        ds.Cancel();
        throw;
    }
    stored_size_ = pending_.size();
    pending_.clear();
    prepared_ = false;
    work_file_.clear();
    content_current_ = true;
    return id;
}

int xOleDocSaver::CreateFromFile(const QString &path, const QByteArray *pdf_block, bool compress)
{
    PrepareFromFile(path, pdf_block, compress);
    return StorePrepared();
}

int xOleDocSaver::CreateFromClass(const QString &progId, bool compress)
{
    PrepareFromClass(progId, compress);
    return StorePrepared();
}

void xOleDocSaver::NoteStoredKind(DocumentKind kind)
{
    kind_ = kind;
    if (kind == DocumentKind::Image)
        class_name_ = kImageClassName;
    else if (kind == DocumentKind::Pdf)
        class_name_ = kPdfClassName;
}

bool xOleDocSaver::LoadForEditing(int id)
{
    stored_size_ = 0;
    return LoadDocument(id);
}

QByteArray xOleDocSaver::ReadCurrentContent()
{
    const QByteArray blob = doc_set_.FieldByName(u"document"_s).AsBytes();
    stored_size_ = blob.size();
    return doc_set_.FieldByName(u"compressed"_s).AsInteger() == 1 ? DecompressContent(blob) : blob;
}

void xOleDocSaver::BeginEdit(const QString &work_file, qint64 work_time, bool external)
{
    work_file_ = work_file;
    work_file_time_ = work_time;
    content_current_ = true;
    external_edit_ = external;
}

void xOleDocSaver::KeepStoredForm()
{
    compress_next_ = doc_set_.FieldByName(u"compressed"_s).AsInteger() == 1;
}

void xOleDocSaver::TakeEditedNativeFile(const QByteArray &native)
{
    object_ = xOleObject::CreateFromData(object_.ProgId(), native, object_.NativeFileName());
    object_modified_ = true;
}

void xOleDocSaver::EndEdit()
{
    work_file_.clear();
    external_edit_ = false;
}
