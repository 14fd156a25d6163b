// Sharper pictures of listed documents, made from their stored contents on a thread with a connection of its
// own and kept for the run beside the stored icons.
#include "ui/docs/sharp_icons.h"

#include "core/db/db_link.h"
#include "core/db/kinds.h"
#include "core/store/doc_classes.h"
#include "core/store/doc_saver.h"
#include "core/store/ico_format.h"
#include "core/store/pdf_document.h"
#include "ui/shell/theme_icons.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace {

constexpr size_t kMaxWaiting = 256; // requests beyond these (the list scrolled on) are dropped, oldest first

// The picture of one document at side pixels: an image or the first page of a PDF, or the icon name of an
// embedded document's class.
void MakePicture(xDbLink &link, int doc_id, int side, QImage *picture, QString *icon_name)
{
    const std::optional<xStoredDocument> doc = ReadStoredDocument(link, doc_id);
    if (!doc)
        return;
    const DocumentKind kind = KindOfClassName(doc->class_name);
    if (kind != DocumentKind::Image && kind != DocumentKind::Pdf) {
        const xDocClass *cls = DocClassByProgId(doc->class_name);
        *icon_name = cls ? cls->iconName : PackageDocClass().iconName;
        return;
    }
    QByteArray content = doc->Content();
    QImage img;
    if (kind == DocumentKind::Image) {
        QBuffer buffer(&content);
        QImageReader reader(&buffer);
        // Decoded straight at the size wanted (JPEG scales while it decodes).
        if (const QSize full = reader.size(); full.width() > side || full.height() > side)
            reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        img = reader.read();
    } else {
        const std::unique_ptr<Poppler::Document> doc = OpenPdfData(content);
        if (!doc)
            return;
        img = FirstPagePicture(*doc, side);
    }
    if (!img.isNull())
        *picture = FitIconImage(img, side);
}

} // namespace

xSharpIcons::xSharpIcons(QObject *parent) : QObject(parent) {}

xSharpIcons::~xSharpIcons()
{
    Stop();
}

void xSharpIcons::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    stop_ = false;
    busy_ = 0;
}

void xSharpIcons::SetSource(DataSourceType db_type, const QString &location)
{
    if (db_type == db_type_ && location == location_)
        return;
    Stop();
    db_type_ = db_type;
    location_ = location;
    ++source_;
    pictures_.clear();
    pending_.clear();
    failed_.clear();
    if (location_.isEmpty())
        return;
    thread_ = std::thread([this, db_type, location] {
        std::shared_ptr<xDbLink> link;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                if (stop_)
                    break;
                // The latest request first: what the user looks at now.
                job = jobs_.back();
                jobs_.pop_back();
                ++busy_;
            }
            QImage picture;
            QString icon_name;
            try {
                if (!link)
                    link = xDbLink::Private(db_type, location);
                MakePicture(*link, job.doc_id, job.side, &picture, &icon_name);
            } catch (...) {
                // Nothing to show: the stored icon serves.
            }
            QMetaObject::invokeMethod(
                this,
                [this, job, picture, icon_name] {
                    Deliver(job.key, job.source, picture, icon_name, job.side);
                },
                Qt::QueuedConnection);
            {
                std::lock_guard lock(mutex_);
                --busy_;
            }
            wake_.notify_all();
        }
        link.reset(); // closed on the thread that used it
    });
}

QPixmap xSharpIcons::Find(int doc_id, const QString &version, int side)
{
    if (location_.isEmpty() || doc_id <= 0 || side <= 0)
        return {};
    const QString key = u"%1|%2|%3"_s.arg(doc_id).arg(side).arg(version);
    if (const QPixmap *found = pictures_.object(key))
        return *found;
    if (pending_.contains(key) || failed_.contains(key))
        return {};
    pending_.insert(key);
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({doc_id, side, key, source_});
        while (jobs_.size() > kMaxWaiting) {
            pending_.remove(jobs_.front().key);
            jobs_.pop_front();
        }
    }
    wake_.notify_all();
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
    {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
    }
    QCoreApplication::processEvents();
}
