// Sharper pictures of listed documents, made from their stored contents by a document worker (its thread
// and connection) and kept for the run beside the stored icons.
#include "ui/docs/sharp_icons.h"

#include "core/db/doc_worker.h"
#include "core/db/kinds.h"
#include "core/store/doc_classes.h"
#include "core/store/doc_saver.h"
#include "core/store/ico_format.h"
#include "core/store/pdf_document.h"
#include "ui/shell/theme_icons.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImageReader>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Documents asked for beyond these (the list scrolled on) are dropped, oldest first.
constexpr int kMaxWaiting = 256;

// The picture of a stored document at side pixels: an image or the first page of a PDF, or the icon name
// of an embedded document's class. content is the decompressed content, read on first need.
void MakePicture(const xStoredDocument &doc, int side, std::optional<QByteArray> &content, QImage *picture,
                 QString *icon_name)
{
    const DocumentKind kind = KindOfClassName(doc.class_name);
    if (kind != DocumentKind::Image && kind != DocumentKind::Pdf) {
        const xDocClass *cls = DocClassByProgId(doc.class_name);
        *icon_name = cls ? cls->iconName : PackageDocClass().iconName;
        return;
    }
    if (!content)
        content = doc.Content();
    QImage img;
    if (kind == DocumentKind::Image) {
        QBuffer buffer(&*content);
        QImageReader reader(&buffer);
        // Decoded straight at the size wanted (JPEG scales while it decodes).
        if (const QSize full = reader.size(); full.width() > side || full.height() > side)
            reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        img = reader.read();
    } else {
        const std::unique_ptr<Poppler::Document> pdf = OpenPdfData(*content);
        if (!pdf)
            return;
        img = FirstPagePicture(*pdf, side);
    }
    if (!img.isNull())
        *picture = FitIconImage(img, side);
}

} // namespace

// The worker that makes the pictures of one source, the document asked for last first; each picture is
// handed to the owner's thread.
class xSharpIcons::Maker : public xDocumentWorker
{
public:
    Maker(xSharpIcons *owner, DataSourceType db_type, const QString &location, quint64 source)
        : xDocumentWorker(db_type, location, true), owner_(owner), source_(source)
    {
        KeepNewestFirst(kMaxWaiting);
        Start();
    }
    ~Maker() override { Stop(); }

    // Asks for the document's picture at side (key names it in the cache); returns the keys of the
    // pictures no longer asked for, dropped to make room.
    QStringList Ask(int doc_id, int side, const QString &key)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_[doc_id].append({side, key});
        }
        QStringList dropped;
        for (int id : Enqueue({doc_id}))
            for (const Request &r : TakeRequests(id))
                dropped.append(r.key);
        return dropped;
    }

private:
    struct Request
    {
        int side = 0;
        QString key;
    };

    void Work(xDbLink &link, const QList<int> &doc_ids) override
    {
        for (int id : doc_ids) {
            const QList<Request> asked = TakeRequests(id);
            std::optional<xStoredDocument> doc;
            try {
                doc = ReadStoredDocument(link, id);
            } catch (...) {
                // Nothing to show: the stored icon serves.
            }
            std::optional<QByteArray> content;
            for (const Request &r : asked) {
                QImage picture;
                QString icon_name;
                try {
                    if (doc)
                        MakePicture(*doc, r.side, content, &picture, &icon_name);
                } catch (...) {
                    // As above.
                }
                Tell(r, picture, icon_name);
            }
        }
    }

    void WorkFailed(const QList<int> &doc_ids, const QString &) override
    {
        // No connection: the stored icons serve.
        for (int id : doc_ids)
            for (const Request &r : TakeRequests(id))
                Tell(r, {}, {});
    }

    QList<Request> TakeRequests(int doc_id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_.take(doc_id);
    }

    // The owner outlives the worker (it stops the worker first), and what is queued for it dies with it.
    void Tell(const Request &r, const QImage &picture, const QString &icon_name)
    {
        QMetaObject::invokeMethod(
            owner_,
            [owner = owner_, source = source_, r, picture, icon_name] {
                owner->Deliver(r.key, source, picture, icon_name, r.side);
            },
            Qt::QueuedConnection);
    }

    xSharpIcons *const owner_;
    const quint64 source_;
    QHash<int, QList<Request>> requests_; // guarded by mutex_
};

xSharpIcons::xSharpIcons(QObject *parent) : QObject(parent) {}

xSharpIcons::~xSharpIcons()
{
    maker_.reset();
}

void xSharpIcons::SetSource(DataSourceType db_type, const QString &location)
{
    if (db_type == db_type_ && location == location_)
        return;
    maker_.reset();
    db_type_ = db_type;
    location_ = location;
    ++source_;
    pictures_.clear();
    pending_.clear();
    failed_.clear();
    if (!location_.isEmpty())
        maker_ = std::make_unique<Maker>(this, db_type, location, source_);
}

QPixmap xSharpIcons::Find(int doc_id, const QString &version, int side)
{
    if (!maker_ || doc_id <= 0 || side <= 0)
        return {};
    const QString key = u"%1|%2|%3"_s.arg(doc_id).arg(side).arg(version);
    if (const QPixmap *found = pictures_.object(key))
        return *found;
    if (pending_.contains(key) || failed_.contains(key))
        return {};
    pending_.insert(key);
    for (const QString &dropped : maker_->Ask(doc_id, side, key))
        pending_.remove(dropped);
    return {};
}

void xSharpIcons::Deliver(const QString &key, quint64 source, const QImage &picture, const QString &icon_name,
                          int side)
{
    if (source != source_)
        return;
    pending_.remove(key);
    QPixmap pixmap;
    if (!icon_name.isEmpty())
        pixmap = ThemeIcon(icon_name).pixmap(QSize(side, side), 1.0);
    else if (!picture.isNull())
        pixmap = QPixmap::fromImage(picture);
    if (pixmap.isNull()) {
        failed_.insert(key);
        return;
    }
    pictures_.insert(key, new QPixmap(pixmap));
    emit Ready();
}

void xSharpIcons::WaitIdle()
{
    if (maker_)
        maker_->WaitIdle(std::numeric_limits<int>::max());
    QCoreApplication::processEvents();
}
