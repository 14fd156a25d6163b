// Creating single documents: content made in memory first, then the doc, referenc and doc_refs rows in
// one transaction, so a failure at any step leaves no part of the document behind.
#include "core/store/doc_create.h"
#include "core/store/prepare_pool.h"

#include "core/db/db_limits.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/folder_ops.h"
#include "core/db/icon_work_table.h"
#include "core/db/pvx_dataset.h"
#include "core/db/reconnect.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/store/content_stored.h"
#include "core/store/doc_saver.h"
#include "core/store/file_kind.h"
#include "core/store/icon_maker.h"
#include "core/store/image_codec.h"
#include "core/store/import_file.h"
#include "core/store/pdf_document.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How long a new document waits for another connection that is writing.
constexpr int kNewDocumentLockWaitMs = 10000;
// An import commits after this many documents or this long, whichever comes first: each commit is synced
// to disk, and batches keep that cost small while other writers wait at most this long.
constexpr int kImportBatchDocuments = 32;
constexpr int kImportBatchMs = 500;
// Widths of doc_refs.doc_name and doc_refs.doc_type; longer texts would make some engines refuse the row.
constexpr int kDocNameWidth = 80;
constexpr int kDocTypeWidth = 30;
// Side of the picture a PDF's first page is rendered to before it is fitted into the icons.
constexpr int kPdfThumbSide = 64;

QColor BandColour(const QString &icon_name)
{
    if (icon_name.contains(u"spreadsheet"_s))
        return QColor(0x1e, 0x8e, 0x3e);
    if (icon_name.contains(u"presentation"_s))
        return QColor(0xd3, 0x54, 0x00);
    if (icon_name.contains(u"pdf"_s))
        return QColor(0xc6, 0x28, 0x28);
    if (icon_name.contains(u"image"_s))
        return QColor(0x7b, 0x1f, 0xa2);
    if (icon_name.contains(u"document"_s))
        return QColor(0x2a, 0x76, 0xc6);
    return QColor(0x75, 0x75, 0x75);
}

// A sheet of paper with a folded corner and a coloured band: the icon when the theme has none. Drawn
// with shapes only, so it needs no fonts and no GUI application.
QImage DrawnIcon(const QString &icon_name, int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal left = side * 0.16, right = side * 0.84, top = 0.5, bottom = side - 0.5;
    const qreal fold = side * 0.25;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x5a, 0x5a, 0x5a), std::max(1.0, side / 32.0)));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    QPainterPath corner;
    corner.moveTo(right - fold, top);
    corner.lineTo(right - fold, top + fold);
    corner.lineTo(right, top + fold);
    corner.closeSubpath();
    p.setBrush(QColor(0xd0, 0xd0, 0xd0));
    p.drawPath(corner);
    p.fillRect(QRectF(left + 1, side * 0.45, right - left - 2, side * 0.22), BandColour(icon_name));
    p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), std::max(1.0, side / 32.0)));
    for (qreal y : {side * 0.78, side * 0.88})
        p.drawLine(QPointF(left + side * 0.08, y), QPointF(right - side * 0.08, y));
    return img;
}

IconPair DrawnIcons(const QString &icon_name)
{
    return {EncodeIco(DrawnIcon(icon_name, kLargeIconSide)), EncodeIco(DrawnIcon(icon_name, kSmallIconSide))};
}

// The theme's picture of the icon at the side, or a null image without a GUI application or such icon.
QImage ThemeIcon(const QString &icon_name, int side)
{
    // Icon themes may only be read on the GUI thread; elsewhere the drawn icon serves.
    const QCoreApplication *app = QCoreApplication::instance();
    if (icon_name.isEmpty() || !qobject_cast<const QGuiApplication *>(app) ||
        QThread::currentThread() != app->thread())
        return {};
    const QIcon icon = QIcon::fromTheme(icon_name);
    if (icon.isNull())
        return {};
    return icon.pixmap(side, side).toImage();
}

QDateTime WholeSeconds(const QDateTime &t)
{
    // Engines keep timestamps to the second (or less precisely); the entry shows what is stored.
    return t.addMSecs(-t.time().msec());
}

void RequireSameConnection(xDocTarget &t)
{
    const auto link = t.doc_saver.content_set().Connection();
    if (!link || t.ds_refs.Connection() != link || t.ds_docs.Connection() != link)
        throw xError(u"The rows of a new document must be written through one database connection"_s);
}

// Runs write inside one transaction of the store's connection; on failure the facades that may hold
// rolled-back rows are closed and the error goes on to the caller.
template <class Write> int InOneTransaction(xDocTarget &t, Write &&write)
{
    RequireSameConnection(t);
    xPVXDataSet &doc_set = t.doc_saver.content_set();
    try {
        xDbTransaction txn(*doc_set.Connection(), kNewDocumentLockWaitMs);
        const int id = write();
        txn.Commit();
        return id;
    } catch (...) {
        for (xPVXDataSet *ds : {&t.ds_refs, &t.ds_docs, &doc_set}) {
            ds->Cancel();
            ds->Close();
        }
        throw;
    }
}

void AppendReferenceRow(xDocTarget &t, int id, int folder_id)
{
    xPVXDataSet &refs = t.ds_refs;
    OpenDocumentReferences(refs, id);
    refs.Append();
    refs.FieldByName(u"folder_id"_s).SetValue(folder_id);
    refs.FieldByName(u"doc_id"_s).SetValue(id);
    refs.Post();
}

struct EntryValues
{
    int folder_id = 0;
    QString name;
    QString notes;
    QDateTime when;
    IconPair icons;
    int printable = 0;
};

void AppendEntryRow(xDocTarget &t, int id, const EntryValues &v)
{
    xPVXDataSet &docs = t.ds_docs;
    OpenEntryRow(docs, id);
    docs.Append();
    docs.FieldByName(u"folder_id"_s).SetValue(v.folder_id);
    docs.FieldByName(u"doc_id"_s).SetValue(id);
    docs.FieldByName(u"doc_name"_s).SetValue(v.name.left(kDocNameWidth));
    docs.FieldByName(u"doc_type"_s).SetValue(DocTypeName(t.doc_saver).left(kDocTypeWidth));
    docs.FieldByName(u"notes"_s).SetValue(v.notes);
    docs.FieldByName(u"d_created"_s).SetValue(v.when);
    docs.FieldByName(u"d_modified"_s).SetValue(v.when);
    if (!v.icons.large.isEmpty())
        docs.FieldByName(u"l_icon"_s).SetValue(v.icons.large);
    if (!v.icons.small.isEmpty())
        docs.FieldByName(u"s_icon"_s).SetValue(v.icons.small);
    docs.FieldByName(u"compressed"_s).SetValue(t.use_compression ? 1 : 0);
    docs.FieldByName(u"doc_size"_s).SetValue(t.doc_saver.stored_size());
    docs.FieldByName(u"printable"_s).SetValue(v.printable);
    docs.Post();
}

} // namespace

QString DocTypeName(const xOleDocSaver &doc_saver)
{
    switch (doc_saver.kind()) {
    case DocumentKind::Image:
        return LangString(1060);
    case DocumentKind::Pdf:
        return LangString(1061);
    default:
        return doc_saver.object().IsNull() ? QString() : doc_saver.object().UserTypeName();
    }
}

IconPair ClassIcons(const xDocClass *cls)
{
    const QString name = cls ? cls->iconName : PackageDocClass().iconName;
    const QImage large = ThemeIcon(name, kLargeIconSide);
    const QImage small = ThemeIcon(name, kSmallIconSide);
    if (large.isNull() || small.isNull())
        return DrawnIcons(name);
    return {EncodeIco(FitIconImage(large, kLargeIconSide)), EncodeIco(FitIconImage(small, kSmallIconSide))};
}

IconPair BuiltInClassIcons(const xDocClass *cls)
{
    return DrawnIcons(cls ? cls->iconName : PackageDocClass().iconName);
}

IconPair PdfIcons(const QByteArray &pdf)
{
    // The drawn icon only when the page gives none (drawing it costs as much as rendering a small page).
    // Bytes without a PDF header anywhere near their start are not handed to the renderer at all.
    const std::unique_ptr<Poppler::Document> doc =
        pdf.left(1024).contains("%PDF-") ? OpenPdfData(pdf) : nullptr;
    const QImage thumb = doc ? FirstPagePicture(*doc, kPdfThumbSide) : QImage();
    return thumb.isNull() ? DrawnKindIcons(DocumentKind::Pdf) : MakeIconPair(thumb);
}

IconPair DrawnKindIcons(DocumentKind kind)
{
    static const IconPair image = DrawnIcons(u"image-x-generic"_s);
    static const IconPair pdf = DrawnIcons(u"application-pdf"_s);
    return kind == DocumentKind::Pdf ? pdf : image;
}

IconPair NewDocumentIcons(const xOleDocSaver &doc_saver)
{
    switch (doc_saver.kind()) {
    case DocumentKind::Image:
        return doc_saver.image().isNull() ? DrawnKindIcons(DocumentKind::Image)
                                          : MakeIconPair(doc_saver.image());
    case DocumentKind::Pdf:
        return DrawnKindIcons(DocumentKind::Pdf);
    default:
        return ClassIcons(doc_saver.object().DocClass());
    }
}

xPreparedDocument PrepareDocumentFromFile(const QString &path, bool compress, const QRect &bounds,
                                          const xDocumentSizeLimit *limit, const QString &work_dir,
                                          bool icons_later)
{
    // What the file is and whether the database can hold it are known before a byte of it is read.
    const xImportFile file(path, work_dir.isEmpty() ? QDir::tempPath() : work_dir);
    if (limit)
        limit->Check(StoredSizeBound(file.Size()), u"The file "_s + QDir::toNativeSeparators(path));
    xPreparedDocument doc;
    doc.content = MakeFileContent(file.Path(), compress, bounds, icons_later);
    doc.name = DocumentNameFromPath(file.Path());
    doc.when = WholeSeconds(QFileInfo(file.Path()).lastModified());
    doc.source = path;
    // The icon theme is read on the GUI thread only: an object's icons are made when it is stored.
    if (doc.content.kind == DocumentKind::Image) {
        doc.icons_later = doc.content.icons_later;
        doc.icons = doc.icons_later ? DrawnKindIcons(DocumentKind::Image) : MakeIconPair(doc.content.image);
        // A JPEG kept as its own bytes is known to be whole.
        if (!doc.content.image_is_reduced)
            doc.warning = IncompleteImageWarning(file.Path());
    } else if (doc.content.kind == DocumentKind::Pdf) {
        doc.icons_later = icons_later;
        // From the bytes just read (read again only when they were stored compressed).
        doc.icons = icons_later
                        ? DrawnKindIcons(DocumentKind::Pdf)
                        : PdfIcons(doc.content.compressed ? ReadWholeFile(file.Path()) : doc.content.stored);
    }
    return doc;
}

namespace {

// Text extraction, recognition and icon drawing read committed rows through connections of their own.
void QueueBackgroundWork(xDbLink &link, const QList<int> &ids, const QList<int> &images,
                         const QList<int> &icons_later)
{
    if (!ids.isEmpty())
        AnnounceStoredContent(link, ids);
    if (!images.isEmpty())
        AnnounceStoredPictures(link, images);
    QueueIconDrawing(link, icons_later);
}

} // namespace

int StorePreparedDocument(xDocTarget &target, xPreparedDocument &doc, const QString &notes, int folder_id)
{
    xOleDocSaver &saver = target.doc_saver;
    RequireSameConnection(target);
    xDbLink &link = *saver.content_set().Connection();
    saver.AdoptPrepared(std::move(doc.content));
    CheckDocumentSize(link, saver.PreparedSize(), u"The file "_s + QDir::toNativeSeparators(doc.source));
    EntryValues v;
    v.folder_id = folder_id;
    v.name = doc.name;
    v.notes = notes;
    v.when = doc.when;
    v.icons = doc.icons.large.isEmpty() ? NewDocumentIcons(saver) : doc.icons;
    const int id = InOneTransaction(target, [&] {
        LockFolderForNewDocument(link, folder_id);
        const int id = saver.StorePrepared();
        AppendReferenceRow(target, id, folder_id);
        AppendEntryRow(target, id, v);
        if (doc.icons_later)
            NoteIconsLater(link, id);
        return id;
    });
    // Inside a batch the rows are committed (and queued) with the batch.
    if (link.Depth() == 0)
        QueueBackgroundWork(link, {id}, saver.kind() == DocumentKind::Image ? QList<int>{id} : QList<int>{},
                            doc.icons_later ? QList<int>{id} : QList<int>{});
    return id;
}

int AddDocumentFromFile(xDocTarget &target, const QString &path, const QString &notes, int folder_id,
                        QString *warning)
{
    RequireSameConnection(target);
    // Reading, decoding and compressing happen before the transaction, which then only writes rows.
    const xDocumentSizeLimit limit = DocumentSizeLimit(*target.doc_saver.content_set().Connection());
    xPreparedDocument doc =
        PrepareDocumentFromFile(path, target.use_compression, target.doc_saver.container_bounds(), &limit,
                                target.doc_saver.temp_dir());
    if (warning)
        *warning = doc.warning;
    return StorePreparedDocument(target, doc, notes, folder_id);
}

xBatchImportResult ImportFilesInBatches(xDocTarget &target, const QStringList &paths, const QString &notes,
                                        int folder_id, const xImportStored &on_stored,
                                        const xImportMessage &on_error, const xImportMessage &on_warning,
                                        int workers)
{
    RequireSameConnection(target);
    xDbLink &link = *target.doc_saver.content_set().Connection();
    // The workers prepare what this thread then stores: they see copies of the settings, never the
    // connection.
    const xDocumentSizeLimit limit = DocumentSizeLimit(link);
    const bool compress = target.use_compression;
    const QRect bounds = target.doc_saver.container_bounds();
    const QString work_dir = target.doc_saver.temp_dir();
    // Icons that cost more to draw than the document costs to store are drawn afterwards, where the
    // database can note them.
    const bool icons_later = HasIconWorkTable(link);
    xPreparePool pool(
        [&limit, compress, bounds, work_dir, icons_later](const QString &path) {
            return PrepareDocumentFromFile(path, compress, bounds, &limit, work_dir, icons_later);
        },
        workers);
    // Files from `from` on go to the pool again (at the start, and after a lost batch is started again).
    auto queue_from = [&](qsizetype from) {
        pool.Clear();
        for (qsizetype k = from; k < paths.size(); ++k)
            pool.Add(paths[k]);
    };
    queue_from(0);
    QHash<QString, IconPair> class_icons;
    struct Pending
    {
        qsizetype index;
        int id;
        QString warning;
        bool image;
        bool icons_later;
    };
    xBatchImportResult result;
    QList<Pending> pending;
    std::optional<xDbTransaction> batch;
    QElapsedTimer batch_age;
    bool reconnected = false;

    auto report = [&](const QString &path, const QString &message) {
        ++result.failed;
        if (on_error)
            on_error(path, message);
    };
    auto commit = [&] {
        if (!batch)
            return;
        batch->Commit();
        batch.reset();
        const QList<Pending> stored = std::exchange(pending, {});
        QList<int> ids, images, icons_later;
        for (const Pending &p : stored) {
            ids.append(p.id);
            if (p.image)
                images.append(p.id);
            if (p.icons_later)
                icons_later.append(p.id);
        }
        QueueBackgroundWork(link, ids, images, icons_later);
        for (const Pending &p : stored) {
            result.ids.append(p.id);
            if (on_stored)
                on_stored(paths[p.index], p.id);
            if (!p.warning.isEmpty() && on_warning)
                on_warning(paths[p.index], p.warning);
        }
    };
    // After a failure: true when the connection had been lost and is back (the import starts again at
    // the first file of the lost batch), false for an ordinary failure; stops the import when the
    // connection cannot be had again.
    auto recovered = [&](qsizetype *i, bool known_lost) {
        bool lost = false;
        try {
            lost = ReconnectIfLost(
                link, [&] { batch.reset(); }, known_lost);
        } catch (const xError &e) {
            result.stopped = true;
            result.stop_message = e.message();
            return false;
        }
        if (!lost)
            return false;
        if (reconnected) {
            result.stopped = true;
            result.stop_message = u"The connection to the database server was lost again"_s;
            return false;
        }
        reconnected = true;
        result.reconnected = true;
        // The loop's ++i makes it the first file of the lost batch, or this file again.
        *i = (pending.isEmpty() ? *i : pending.first().index) - 1;
        pending.clear();
        queue_from(*i + 1);
        return true;
    };
    // A batch whose commit failed: its files were not stored.
    auto drop_batch = [&](const QString &message) {
        batch.reset();
        for (const Pending &p : pending)
            report(paths[p.index], message);
        pending.clear();
    };

    for (qsizetype i = 0; i < paths.size() && !result.stopped; ++i) {
        bool committing = false;
        try {
            if (!batch) {
                batch.emplace(link, kNewDocumentLockWaitMs);
                batch_age.start();
            }
            xPreparePool::Result prepared = pool.Take();
            if (!prepared.doc)
                throw xError(prepared.error);
            xNewContent &content = prepared.doc->content;
            if (prepared.doc->icons.large.isEmpty() && content.kind == DocumentKind::Ole) {
                // An embedded object's icons are its class's: made once per class in an import.
                auto icons = class_icons.constFind(content.class_name);
                if (icons == class_icons.constEnd())
                    icons = class_icons.insert(content.class_name, ClassIcons(content.object.DocClass()));
                prepared.doc->icons = *icons;
            }
            const QString warning = prepared.doc->warning;
            const int id = StorePreparedDocument(target, *prepared.doc, notes, folder_id);
            pending.append(
                {i, id, warning, target.doc_saver.kind() == DocumentKind::Image, prepared.doc->icons_later});
            if (pending.size() >= kImportBatchDocuments || batch_age.elapsed() >= kImportBatchMs) {
                committing = true;
                commit();
            }
        } catch (const xError &e) {
            if (recovered(&i, dynamic_cast<const xConnectionLostError *>(&e) != nullptr) || result.stopped)
                continue;
            // An ordinary failure: of this file (its savepoint is undone and the batch goes on), or of
            // the batch's commit.
            if (committing)
                drop_batch(e.message());
            else
                report(paths[i], e.message());
        }
    }
    if (!result.stopped) {
        try {
            commit();
        } catch (const xError &e) {
            drop_batch(e.message());
        }
    }
    if (result.stopped) {
        const qsizetype not_stored = paths.size() - result.ids.size() - result.failed;
        result.stop_message =
            u"%1. The import stopped: %2 of %3 files were stored, %4 were not."_s.arg(result.stop_message)
                .arg(result.ids.size())
                .arg(paths.size())
                .arg(not_stored + result.failed);
    }
    return result;
}

QList<int> ImportFiles(xDocTarget &target, const QStringList &paths, const QString &notes, int folder_id,
                       const std::function<void(const QString &path, const QString &message)> &on_error)
{
    QStringList reversed;
    for (qsizetype i = paths.size() - 1; i >= 0; --i)
        reversed.append(paths[i]);
    const xBatchImportResult r =
        ImportFilesInBatches(target, reversed, notes, folder_id, {}, on_error, on_error);
    if (r.stopped && on_error)
        on_error(QString(), r.stop_message);
    return r.ids;
}

int AddDocumentFromClass(xDocTarget &target, const QString &name, const QString &notes, const QString &progId,
                         int folder_id, int printable)
{
    xOleDocSaver &saver = target.doc_saver;
    saver.PrepareFromClass(progId, target.use_compression);
    EntryValues v;
    v.folder_id = folder_id;
    v.name = name;
    v.notes = notes;
    v.when = WholeSeconds(QDateTime::currentDateTime());
    v.icons = ClassIcons(saver.object().DocClass());
    v.printable = printable;
    const int id = InOneTransaction(target, [&] {
        const int id = saver.StorePrepared();
        AppendEntryRow(target, id, v);
        AppendReferenceRow(target, id, folder_id);
        return id;
    });
    AnnounceStoredContent(*saver.content_set().Connection(), {id});
    return id;
}

namespace {

// The entry steps shared by the scanner's two creation paths, once the store holds the prepared content.
int StoreScanned(xDocTarget &target, const QString &name, const QString &notes, int folder_id,
                 const IconPair &icons)
{
    xOleDocSaver &saver = target.doc_saver;
    EntryValues v;
    v.folder_id = folder_id;
    v.name = name;
    v.notes = notes;
    v.when = WholeSeconds(QDateTime::currentDateTime());
    v.icons = icons;
    const int id = InOneTransaction(target, [&] {
        const int id = saver.StorePrepared();
        AppendEntryRow(target, id, v);
        AppendReferenceRow(target, id, folder_id);
        return id;
    });
    // A scan has no text of its own: what it shows is recognised in the background.
    AnnounceStoredPictures(*saver.content_set().Connection(), {id});
    return id;
}

} // namespace

int AddDocumentFromScanner(xDocTarget &target, const QString &name, const QString &notes, int folder_id,
                           const QImage &page)
{
    target.doc_saver.PrepareFromImage(page);
    return StoreScanned(target, name, notes, folder_id, MakeIconPair(page));
}

int AddScannedPdf(xDocTarget &target, const QString &name, const QString &notes, int folder_id,
                  const QByteArray &pdf, const QImage &first_page)
{
    target.doc_saver.PrepareFromFile(QString(), &pdf, false);
    const IconPair icons = first_page.isNull() ? DrawnIcons(u"application-pdf"_s) : MakeIconPair(first_page);
    return StoreScanned(target, name, notes, folder_id, icons);
}
