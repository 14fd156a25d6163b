// The preview pane's embedded documents as a picture or a card, and mouse panning with the hand cursors.
#include "ui/preview/preview_widget.h"

#include "core/shell/background.h"
#include "core/shell/errors.h"
#include "core/shell/units.h"
#include "core/store/doc_create.h"
#include "core/store/office_convert.h"
#include "core/store/ole_object.h"
#include "core/store/pdf_document.h"
#include "ui/shell/theme_icons.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// --- xObjectView ----------------------------------------------------------------------------------------

namespace {

// Conversions done in this run, by the document's content.
QHash<QByteArray, QImage> &ConversionCache()
{
    // Built on first use and kept until the program ends. Keyed by the SHA-1 of the native bytes,
    // so objects with the same content share one entry. A null image stored here marks a
    // conversion that failed.
    static QHash<QByteArray, QImage> cache;
    return cache;
}

} // namespace

xObjectView::xObjectView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"PVX"_s);
    setAutoFillBackground(true);
}

QImage xObjectView::RenderFirstPage(const QString &native_file, const QString &work_dir, qreal ratio,
                                    const std::function<bool()> &cancelled)
{
    // The conversion writes into work_dir and is passed the native file's suffix as its input
    // format. The cancelled callback is handed on so a superseded conversion can stop early.
    const xOfficeOutput out = ConvertWithLibreOffice(native_file, QFileInfo(native_file).suffix(), u"pdf"_s,
                                                     work_dir, {}, cancelled);
    if (!out.ok())
        return {}; // the card shows the document instead
    QImage img;
    // Only the first output file is opened; a locked or unreadable PDF leaves the image null.
    if (std::unique_ptr<Poppler::Document> doc = OpenPdfData(out.files.first()); doc && !doc->isLocked()) {
        doc->setRenderHint(Poppler::Document::Antialiasing);
        doc->setRenderHint(Poppler::Document::TextAntialiasing);
        // At the screen's pixel density: a page 96 dots per inch wide on screen stays sharp at any scale.
        if (std::unique_ptr<Poppler::Page> page = doc->page(0)) {
            // With a ratio of 2 the page is drawn at 192 dpi and tagged with ratio 2, so its
            // device-independent size is that of a 96-dpi page. A ratio below 1 is raised to 1.
            const double dpi = 96.0 * std::max<qreal>(1.0, ratio);
            img = page->renderToImage(dpi, dpi);
            img.setDevicePixelRatio(std::max<qreal>(1.0, ratio));
        }
    }
    return img;
}

void xObjectView::SetObject(const xOleObject &object, const QString &file_name, const QString &work_dir)
{
    picture_ = QImage();
    const QByteArray native = object.NativeBytes();
    const QByteArray key = QCryptographicHash::hash(native, QCryptographicHash::Sha1);
    shown_key_ = key;
    // A conversion still running for another document is no longer wanted.
    const int generation = ++*generation_;
    auto &cache = ConversionCache();
    if (auto it = cache.find(key); it != cache.end()) {
        // A hit, even a null one from a failed conversion, starts no new conversion; a null
        // picture leaves the card.
        picture_ = *it;
    } else if (LibreOfficeAvailable()) {
        // The card shows at once; LibreOffice renders the first page off this thread, and its picture
        // replaces the card when it comes (unless another document was shown meanwhile).
        const QString file = QDir(work_dir).filePath(u"preview-"_s + QString::fromLatin1(key.toHex()) + u'.' +
                                                     QFileInfo(object.NativeFileName()).suffix());
        // If the file cannot be written in full, no conversion starts and converting_ stays false:
        // only the card shows.
        QFile f(file);
        if (f.open(QIODevice::WriteOnly) && f.write(native) == native.size()) {
            f.close();
            converting_ = true;
            std::shared_ptr<std::atomic_int> current = generation_;
            // The QPointer becomes null if the view is destroyed, so the delivery checks it before
            // touching the view.
            QPointer<xObjectView> self(this);
            const qreal ratio = devicePixelRatioF();
            // Delivered through the application: the picture is kept even when this view has gone.
            RunInBackground(
                QCoreApplication::instance(),
                [current, generation, file, work_dir, ratio](xBackgroundTask &task) {
                    const QImage page = RenderFirstPage(file, work_dir, ratio, [&task, current, generation] {
                        return current->load() != generation || task.Cancelled();
                    });
                    // The written copy is removed whether the conversion succeeded, failed or
                    // stopped.
                    QFile::remove(file);
                    // Counted as cancelled only when a newer document took over and no page came.
                    // A page that finished despite being superseded is still cached.
                    const bool cancelled = current->load() != generation && page.isNull();
                    return std::pair(page, cancelled);
                },
                [self, current, generation, key](xTaskResult<std::pair<QImage, bool>> &result) {
                    const auto [page, cancelled] = result.Take();
                    // A conversion given up for a newer one is tried again when its document returns.
                    if (!cancelled)
                        ConversionCache().insert(key, page); // a failed one is not tried again
                    // Only the conversion for the document still shown reaches the view.
                    if (self && current->load() == generation)
                        self->PictureArrived(page);
                });
        }
    }
    const xDocClass *cls = object.DocClass();
    // Without a class, the package class's icon is used.
    icon_ = ThemeIcon(cls ? cls->iconName : PackageDocClass().iconName);
    const QString type = object.UserTypeName().isEmpty() ? object.ProgId() : object.UserTypeName();
    // Three lines, split again in paintEvent: the type name (the ProgId when it is empty), the
    // file name, then the size.
    card_text_ = type + u'\n' + file_name + u'\n' + ReadableSize(native.size());
    update();
}

void xObjectView::Clear()
{
    // Bumping the counter makes a running conversion's cancel check fire, and its result is
    // dropped for this view.
    ++*generation_;
    converting_ = false;
    picture_ = QImage();
    shown_key_.clear();
}

void xObjectView::PictureArrived(const QImage &page)
{
    // Reset even for a null page, so a failed conversion no longer reports Converting().
    converting_ = false;
    if (page.isNull())
        return;
    picture_ = page;
    update();
    emit PictureReady();
}

QSize xObjectView::PreferredSize() const
{
    if (!picture_.isNull())
        return picture_.deviceIndependentSize().toSize();
    return QSize(360, 120);
}

void xObjectView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!picture_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The white fill sits under any transparent parts; the picture is stretched to the whole
        // widget.
        p.fillRect(rect(), Qt::white);
        p.drawImage(rect(), picture_);
        return;
    }
    // The card.
    const QRect card = rect().adjusted(4, 4, -4, -4);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(palette().color(QPalette::Base));
    p.drawRoundedRect(card, 6, 6);
    const QRect icon_rect(card.left() + 16, card.top() + 16, 48, 48);
    if (!icon_.isNull())
        icon_.paint(&p, icon_rect);
    p.setPen(palette().color(QPalette::Text));
    const QStringList lines = card_text_.split(u'\n');
    // The text starts 16 pixels right of the icon and ends about 12 pixels inside the card's right
    // edge.
    QRect text_rect(icon_rect.right() + 16, card.top() + 12, card.right() - icon_rect.right() - 28,
                    card.height() - 24);
    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < lines.size(); ++i) {
        p.setFont(i == 0 ? bold : font());
        // Each line steps down by its own font's height plus 6, so the bold first line sets its
        // own spacing.
        const int h = p.fontMetrics().height() + 6;
        p.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
        text_rect.setTop(text_rect.top() + h);
    }
}

// --- xPanFilter -----------------------------------------------------------------------------------------

xPanFilter::xPanFilter(QScrollArea *area, QObject *parent) : QObject(parent), area_(area) {}

void xPanFilter::Watch(QWidget *widget)
{
    // Tracking delivers moves without a button pressed, which switch the cursor to the open hand.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool xPanFilter::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() != Qt::LeftButton)
            return false;
        // Stored in global coordinates, since the watched widget itself moves while the content
        // scrolls.
        start_ = m->globalPosition().toPoint();
        dragging_ = true;
        w->setCursor(Qt::ClosedHandCursor);
        w->grabMouse(); // the release comes here even outside the window
        return true;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (dragging_ && (m->buttons() & Qt::LeftButton)) {
            w->setCursor(Qt::ClosedHandCursor);
            // Global positions: the content moves under the pointer, so the grabbed point stays there.
            const QPoint now = m->globalPosition().toPoint();
            // Dragging down by 10 pixels gives start_.y() - now.y() = -10, so the scroll value
            // drops by 10 and the content follows the pointer. start_ is reset after each move so
            // every step applies only the new distance.
            area_->verticalScrollBar()->setValue(area_->verticalScrollBar()->value() + start_.y() - now.y());
            area_->horizontalScrollBar()->setValue(area_->horizontalScrollBar()->value() + start_.x() -
                                                   now.x());
            start_ = now;
            return true;
        }
        // Hovering without a drag only changes the cursor; the event still reaches the widget.
        w->setCursor(Qt::OpenHandCursor);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(event);
        // A release is consumed only when this filter began the drag, which keeps press, grab and
        // release paired.
        if (m->button() != Qt::LeftButton || !dragging_)
            return false;
        dragging_ = false;
        w->setCursor(Qt::OpenHandCursor);
        w->releaseMouse();
        return true;
    }
    default:
        return false;
    }
}
