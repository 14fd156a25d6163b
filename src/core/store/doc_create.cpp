// Creating single documents: content made in memory first, then the doc, referenc and doc_refs rows in
// one transaction, so a failure at any step leaves no part of the document behind.
#include "core/store/doc_create.h"

#include "core/db/pvx_dataset.h"
#include "core/ocr/recognition_queue.h"
#include "core/search/text_queue.h"
#include "core/shell/errors.h"
#include "core/shell/lang.h"
#include "core/shell/log.h"
#include "core/store/doc_saver.h"
#include "core/store/file_kind.h"
#include "core/store/prepare_pool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QGuiApplication>
#include <QIcon>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <poppler-qt6.h>

#include <algorithm>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// How long a new document waits for another connection that is writing.
constexpr int kNewDocumentLockWaitMs = 10000;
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

// Icons made once per run and name: an import of thousands of files of one class uses the same pair.
class xIconCache
{
public:
    IconPair Get(const QString &key, const std::function<IconPair()> &make)
    {
        {
            std::lock_guard lock(mutex_);
            if (auto it = icons_.constFind(key); it != icons_.cend())
                return *it;
        }
        IconPair icons = make();
        std::lock_guard lock(mutex_);
        icons_.insert(key, icons);
        return icons;
    }

private:
    std::mutex mutex_;
    QHash<QString, IconPair> icons_;
};

xIconCache &IconCache()
{
    static xIconCache cache;
    return cache;
}

IconPair DrawnIcons(const QString &icon_name)
{
    return IconCache().Get(u"drawn:"_s + icon_name, [&icon_name] {
        return IconPair{EncodeIco(DrawnIcon(icon_name, kLargeIconSide)),
                        EncodeIco(DrawnIcon(icon_name, kSmallIconSide))};
    });
}

// A valid one-page PDF, with its cross-reference table.
QByteArray TinyPdf()
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (const char *object : {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                               "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"}) {
        offsets.append(int(pdf.size()));
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
    }
    const int xref = int(pdf.size());
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<</Size 4/Root 1 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Poppler sets its global parameters up (fonts and their configuration) when the first document is opened
// and tears them down with the last one. A document kept open for the whole run (never freed: the
// parameters outlive every other document) makes that happen once instead of once per PDF.
void KeepPopplerReady()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::Document::loadFromData(TinyPdf()).release(); });
}

// Icon themes may only be read on the GUI thread of a GUI application; elsewhere the drawn icon serves.
bool CanReadTheme()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return qobject_cast<const QGuiApplication *>(app) && QThread::currentThread() == app->thread();
}

// The theme's picture of the icon at the side, or a null image without a GUI application or such icon.
QImage ThemeIcon(const QString &icon_name, int side)
{
    if (icon_name.isEmpty() || !CanReadTheme())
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

// The rows of a new document are inserted directly by statements prepared once per connection: nothing
// reads them back, and an import writes thousands of them.
xDbLink &LinkOf(xDocTarget &t)
{
    return *t.doc_saver.content_set().Connection();
}

QVariant BytesOrNull(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

void AppendReferenceRow(xDocTarget &t, int id, int folder_id)
{
    LinkOf(t).ExecKept(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {folder_id, id});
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
    // The notes column holds bytes: the text as UTF-8, no notes as null.
    LinkOf(t).ExecKept(u"insert into doc_refs (folder_id, doc_id, doc_name, doc_type, notes, d_created, d_modified, "
                       u"l_icon, s_icon, compressed, doc_size, printable) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {v.folder_id, id, v.name.left(kDocNameWidth), DocTypeName(t.doc_saver).left(kDocTypeWidth),
                        v.notes.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(v.notes.toUtf8()),
                        v.when, v.when, BytesOrNull(v.icons.large), BytesOrNull(v.icons.small),
                        t.use_compression ? 1 : 0, t.doc_saver.stored_size, v.printable});
}

} // namespace

QString DocTypeName(const xOleDocSaver &doc_saver)
{
    switch (doc_saver.kind) {
    case kDocumentKindImage:
        return LangString(1060);
    case kDocumentKindPdf:
        return LangString(1061);
    default:
        return doc_saver.object.IsNull() ? QString() : doc_saver.object.UserTypeName();
    }
}

IconPair ClassIcons(const xDocClass *cls)
{
    const QString name = cls ? cls->iconName : PackageDocClass().iconName;
    if (!CanReadTheme())
        return DrawnIcons(name);
    return IconCache().Get(u"theme:"_s + name, [&name] {
        const QImage large = ThemeIcon(name, kLargeIconSide);
        const QImage small = ThemeIcon(name, kSmallIconSide);
        if (large.isNull() || small.isNull())
            return DrawnIcons(name);
        return IconPair{EncodeIco(FitIconImage(large, kLargeIconSide)),
                        EncodeIco(FitIconImage(small, kSmallIconSide))};
    });
}

IconPair PdfIcons(const QString &path)
{
    const IconPair drawn = DrawnIcons(u"application-pdf"_s);
    // A file without a PDF header anywhere near its start is not handed to the renderer at all.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.read(1024).contains("%PDF-"))
        return drawn;
    file.close();
    KeepPopplerReady();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked() || doc->numPages() < 1)
        return drawn;
    std::unique_ptr<Poppler::Page> page = doc->page(0);
    if (!page)
        return drawn;
    const QSizeF points = page->pageSizeF();
    const qreal longest = std::max(points.width(), points.height());
    if (!(longest > 0))
        return drawn;
    // Rendered straight at thumbnail size, whatever the page's size.
    const qreal dpi = 72.0 * kPdfThumbSide / longest;
    const QImage thumb = page->renderToImage(dpi, dpi);
    return thumb.isNull() ? drawn : MakeIconPair(thumb);
}

IconPair NewDocumentIcons(const xOleDocSaver &doc_saver, const QString &pdf_file)
{
    switch (doc_saver.kind) {
    case kDocumentKindImage:
        return doc_saver.image.isNull() ? DrawnIcons(u"image-x-generic"_s) : MakeIconPair(doc_saver.image);
    case kDocumentKindPdf:
        return pdf_file.isEmpty() ? DrawnIcons(u"application-pdf"_s) : PdfIcons(pdf_file);
    default:
        return ClassIcons(doc_saver.object.DocClass());
    }
}

xPreparedDocument PrepareDocumentFromFile(const QString &path, bool compress, const QRect &bounds)
{
    xPreparedDocument doc;
    doc.content = MakeFileContent(path, compress, bounds);
    doc.name = DocumentNameFromPath(path);
    doc.when = WholeSeconds(QFileInfo(path).lastModified());
    // The icon theme is read on the GUI thread only: an object's icons are made when it is stored.
    if (doc.content.kind == kDocumentKindImage)
        doc.icons = MakeIconPair(doc.content.image);
    else if (doc.content.kind == kDocumentKindPdf)
        doc.icons = PdfIcons(path);
    return doc;
}

int StorePreparedDocument(xDocTarget &target, xPreparedDocument &doc, const QString &notes, int folder_id)
{
    xOleDocSaver &saver = target.doc_saver;
    saver.AdoptPrepared(std::move(doc.content));
    EntryValues v;
    v.folder_id = folder_id;
    v.name = doc.name;
    v.notes = notes;
    v.when = doc.when;
    v.icons = doc.icons.large.isEmpty() ? NewDocumentIcons(saver) : doc.icons;
    const int id = InOneTransaction(target, [&] {
        const int id = saver.StorePrepared(false);
        AppendReferenceRow(target, id, folder_id);
        AppendEntryRow(target, id, v);
        return id;
    });
    QueueTextExtraction(*saver.content_set().Connection(), {id});
    if (saver.kind == kDocumentKindImage)
        QueueTextRecognition(*saver.content_set().Connection(), {id});
    return id;
}

int AddDocumentFromFile(xDocTarget &target, const QString &path, const QString &notes, int folder_id)
{
    // Reading, decoding and compressing happen before the transaction, which then only writes rows.
    xPreparedDocument doc =
        PrepareDocumentFromFile(path, target.use_compression, target.doc_saver.container_bounds);
    return StorePreparedDocument(target, doc, notes, folder_id);
}

xImportBatch::xImportBatch(xDocTarget &target, Committed committed)
    : target_(target), committed_(std::move(committed))
{
}

xImportBatch::~xImportBatch()
{
    Commit();
}

int xImportBatch::Store(xPreparedDocument &doc, const QString &notes, int folder_id)
{
    // A full batch is committed before the next document joins it, so a document is never committed
    // inside the call that stores it (its caller first learns its identifier).
    if (txn_ && (pending_.size() >= kMaxDocuments || bytes_ >= kMaxBytes || age_.elapsed() >= kMaxAgeMs))
        Commit();
    if (!txn_) {
        RequireSameConnection(target_);
        txn_ = std::make_unique<xDbTransaction>(*target_.doc_saver.content_set().Connection(),
                                                kNewDocumentLockWaitMs);
        age_.start();
    }
    const qint64 bytes = doc.content.stored.size();
    const int id = StorePreparedDocument(target_, doc, notes, folder_id);
    pending_.append(id);
    bytes_ += bytes;
    return id;
}

bool xImportBatch::Commit()
{
    if (!txn_)
        return true;
    const std::unique_ptr<xDbTransaction> txn = std::move(txn_);
    QList<int> ids;
    ids.swap(pending_);
    bytes_ = 0;
    QString error;
    try {
        // A server connection that was lost and made again took the open transaction with it.
        if (target_.doc_saver.content_set().Connection()->Depth() < 1)
            throw xError(u"The connection to the database was lost before the documents were committed"_s);
        txn->Commit();
    } catch (const xError &e) {
        error = e.message();
        LogLine(u"%1 imported document(s) not committed: %2"_s.arg(ids.size()).arg(error));
    }
    if (committed_ && !ids.isEmpty())
        committed_(ids, error);
    return error.isEmpty();
}

QList<int> ImportFileList(xDocTarget &target, const QStringList &paths, const QString &notes, int folder_id,
                          const std::function<void(int id, const QString &path)> &on_stored,
                          const std::function<void(const QString &path, const QString &message)> &on_error)
{
    if (paths.isEmpty())
        return {};
    QList<int> ids;
    QMap<int, QString> path_of; // stored, not committed yet
    xImportBatch batch(target, [&](const QList<int> &committed, const QString &error) {
        for (int id : committed) {
            const QString path = path_of.take(id);
            if (!error.isEmpty()) {
                if (on_error)
                    on_error(path, error);
                continue;
            }
            ids.append(id);
            if (on_stored)
                on_stored(id, path);
        }
    });
    const auto fail = [&](const QString &path, const QString &message) {
        batch.Commit(); // the message may wait for the user: what is stored is committed first
        if (on_error)
            on_error(path, message);
    };
    const bool compress = target.use_compression;
    const QRect bounds = target.doc_saver.container_bounds;
    // One file needs no other thread.
    xPreparePool pool([compress, bounds](const QString &path) { return PrepareDocumentFromFile(path, compress, bounds); },
                      paths.size() > 1 ? 0 : -1);
    for (const QString &path : paths)
        pool.Add(path);
    while (pool.Pending() > 0) {
        if (batch.PendingCount() > 0 && !pool.WaitReady(xImportBatch::kIdleMs))
            batch.Commit(); // nothing to store for a while: the database is not kept locked meanwhile
        xPreparePool::Result r = pool.Take();
        if (!r.doc) {
            fail(r.path, r.error);
            continue;
        }
        try {
            path_of.insert(batch.Store(*r.doc, notes, folder_id), r.path);
        } catch (const xError &e) {
            fail(r.path, e.message());
        }
    }
    batch.Commit();
    return ids;
}

QList<int> ImportFiles(xDocTarget &target, const QStringList &paths, const QString &notes, int folder_id,
                       const std::function<void(const QString &path, const QString &message)> &on_error)
{
    QStringList reversed;
    for (qsizetype i = paths.size() - 1; i >= 0; --i)
        reversed.append(paths[i]);
    return ImportFileList(target, reversed, notes, folder_id, {}, on_error);
}

int AddDocumentFromClass(xDocTarget &target, const QString &name, const QString &notes, const QString &progId,
                         int folder_id)
{
    xOleDocSaver &saver = target.doc_saver;
    saver.PrepareFromClass(progId, target.use_compression);
    EntryValues v;
    v.folder_id = folder_id;
    v.name = name;
    v.notes = notes;
    v.when = WholeSeconds(QDateTime::currentDateTime());
    v.icons = ClassIcons(saver.object.DocClass());
    // Every class a new document can be made of is an office document its application prints.
    v.printable = 1;
    const int id = InOneTransaction(target, [&] {
        const int id = saver.StorePrepared();
        AppendEntryRow(target, id, v);
        AppendReferenceRow(target, id, folder_id);
        return id;
    });
    QueueTextExtraction(*saver.content_set().Connection(), {id});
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
    QueueTextRecognition(*saver.content_set().Connection(), {id});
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
