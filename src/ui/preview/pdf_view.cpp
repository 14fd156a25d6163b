// The preview's PDF view: page sizes read at opening, pages drawn in the background as they come into
// sight (the next page after them too), pieces of very large pages drawn alone, and what was drawn kept
// within a memory budget.
#include "ui/preview/pdf_view.h"

#include "core/shell/background.h"
#include "core/store/pdf_document.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPageMargin = 8;
// A page larger than this many device pixels is drawn in square pieces of kPieceSide, those in sight only.
constexpr double kWholePagePixels = 8.0e6;
constexpr int kPieceSide = 1024;
// What the drawn pages may take; beyond it the ones out of sight longest go.
constexpr qint64 kDrawnBudgetBytes = 160LL * 1024 * 1024;

} // namespace

// The document as the drawing thread reads it: opened from the same bytes, one drawing at a time.
class xPdfView::Renderer
{
public:
    // The document opened on the window's thread, handed over to be used on the drawing thread only.
    Renderer(QByteArray bytes, std::unique_ptr<Poppler::Document> doc)
        : bytes_(std::move(bytes)), doc_(std::move(doc))
    {
        if (doc_) {
            doc_->setRenderHint(Poppler::Document::Antialiasing);
            doc_->setRenderHint(Poppler::Document::TextAntialiasing);
        }
    }

    QImage Render(int page, double dpi, const QRect &part)
    {
        const std::lock_guard lock(mutex_);
        if (!doc_) {
            doc_ = OpenPdfData(bytes_);
            if (!doc_)
                return {};
            doc_->setRenderHint(Poppler::Document::Antialiasing);
            doc_->setRenderHint(Poppler::Document::TextAntialiasing);
        }
        std::unique_ptr<Poppler::Page> p = doc_->isLocked() ? nullptr : doc_->page(page);
        if (!p)
            return {};
        if (part.isEmpty())
            return p->renderToImage(dpi, dpi);
        return p->renderToImage(dpi, dpi, part.x(), part.y(), part.width(), part.height());
    }

private:
    std::mutex mutex_;
    QByteArray bytes_;
    std::unique_ptr<Poppler::Document> doc_;
};

xPdfView::xPdfView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"pvx_ie"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
}

xPdfView::~xPdfView() = default;

int xPdfView::Margin()
{
    return kPageMargin;
}

bool xPdfView::LoadFile(const QString &path)
{
    Clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    std::unique_ptr<Poppler::Document> doc = OpenPdfData(bytes);
    if (!doc || doc->isLocked())
        return false;
    pixels_per_point_ = logicalDpiX() / 72.0;
    // Reading every page's size takes long in a long document (half a second for 1,600 pages): the pages
    // are laid out with the first one's size at once, and their own sizes follow from the background.
    const int n = doc->numPages();
    std::unique_ptr<Poppler::Page> first = n > 0 ? doc->page(0) : nullptr;
    const QSizeF first_size = first && !first->pageSizeF().isEmpty() ? first->pageSizeF() : QSizeF(595, 842);
    SetPageSizes(std::vector<QSizeF>(size_t(n), first_size));
    first.reset();
    renderer_ = std::make_shared<Renderer>(bytes, std::move(doc));
    if (n > 1) {
        const int generation = generation_;
        RunInBackground(
            this,
            [bytes] {
                std::vector<QSizeF> sizes;
                std::unique_ptr<Poppler::Document> d = OpenPdfData(bytes);
                for (int i = 0; d && i < d->numPages(); ++i) {
                    std::unique_ptr<Poppler::Page> page = d->page(i);
                    const QSizeF s = page ? page->pageSizeF() : QSizeF();
                    sizes.push_back(s.isEmpty() ? QSizeF(595, 842) : s);
                }
                return sizes;
            },
            [this, generation](xTaskResult<std::vector<QSizeF>> &result) {
                std::vector<QSizeF> sizes = result.Take();
                if (generation != generation_ || sizes.size() != page_sizes_.size() || sizes == page_sizes_)
                    return;
                SetPageSizes(std::move(sizes));
                pieces_.clear();
                update();
                emit LayoutChanged();
            });
    }
    update();
    return true;
}

void xPdfView::SetPageSizes(std::vector<QSizeF> sizes)
{
    page_sizes_ = std::move(sizes);
    page_tops_.clear();
    page_tops_.reserve(page_sizes_.size() + 1);
    double top = 0;
    for (const QSizeF &s : page_sizes_) {
        page_tops_.push_back(top);
        top += s.height() * pixels_per_point_;
    }
    page_tops_.push_back(top);
}

void xPdfView::Clear()
{
    renderer_.reset();
    page_sizes_.clear();
    page_tops_.clear();
    pieces_.clear();
    wanted_.clear();
    ++generation_;
    update();
}

int xPdfView::PageCount() const
{
    return int(page_sizes_.size());
}

void xPdfView::SetScale(double scale)
{
    if (scale <= 0 || scale == scale_)
        return;
    scale_ = scale;
    wanted_.clear();
    update();
}

QSizeF xPdfView::LargestPage() const
{
    QSizeF largest(0, 0);
    for (const QSizeF &s : page_sizes_)
        largest = largest.expandedTo(s);
    return largest * pixels_per_point_;
}

QSize xPdfView::ContentSize(double scale) const
{
    if (page_sizes_.empty())
        return QSize(0, 0);
    const int n = PageCount();
    return QSize(int(std::ceil(WidestPage() * scale)) + 2 * kPageMargin,
                 int(std::ceil(page_tops_.back() * scale)) + (n + 1) * kPageMargin);
}

int xPdfView::PageTop(int page) const
{
    if (page < 0 || page >= PageCount())
        return 0;
    return int(std::floor(page_tops_[size_t(page)] * scale_)) + (page + 1) * kPageMargin;
}

int xPdfView::PageAt(int y) const
{
    // The last page whose top is at or above y.
    int lo = 0, hi = PageCount() - 1;
    if (hi < 0)
        return -1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (PageTop(mid) <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

QRectF xPdfView::PageRect(int page) const
{
    const QSizeF s = page_sizes_[size_t(page)] * pixels_per_point_ * scale_;
    const double x = std::max<double>(kPageMargin, (width() - s.width()) / 2);
    return QRectF(QPointF(std::round(x), PageTop(page)), s);
}

quint64 xPdfView::PieceKey(int page, const QRect &rect)
{
    // A part by its place in the grid of pieces; -1 (all ones) for the whole page.
    const quint64 part = rect.isEmpty()
                             ? 0xffffffULL
                             : (quint64(rect.y() / kPieceSide) << 12) | quint64(rect.x() / kPieceSide);
    return (quint64(page) << 24) | (part & 0xffffffULL);
}

void xPdfView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    if (!renderer_ || page_sizes_.empty())
        return;
    const std::uint64_t now = ++tick_;
    const qreal ratio = devicePixelRatioF();
    const QRect area = event->rect();
    wanted_.clear();
    const int first = PageAt(area.top());
    int last = first;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = first; i < PageCount() && PageTop(i) <= area.bottom(); ++i) {
        last = i;
        const QRectF r = PageRect(i);
        if (!r.intersects(area))
            continue;
        p.fillRect(r, Qt::white);
        // A drawing of the page at another zoom stands in until this one's comes.
        auto draw_stand_in = [&] {
            const Piece *best = nullptr;
            for (auto it = pieces_.cbegin(); it != pieces_.cend(); ++it) {
                if (int(it.key() >> 24) == i && it->rect.isEmpty() && !it->image.isNull() &&
                    (!best || it->scale > best->scale))
                    best = &*it;
            }
            if (best)
                p.drawImage(r, best->image);
        };
        const QSizeF device = r.size() * ratio;
        if (device.width() * device.height() <= kWholePagePixels) {
            auto it = pieces_.find(PieceKey(i, QRect()));
            if (it != pieces_.end() && it->scale == scale_) {
                it->used = now;
                if (!it->image.isNull())
                    p.drawImage(r, it->image);
                continue;
            }
            draw_stand_in();
            wanted_.push_back({i, QRect()});
            continue;
        }
        // Very large: the pieces in sight, in the page's device pixels.
        const QRectF seen = QRectF(area).intersected(r).translated(-r.topLeft());
        const QRect dev(QPoint(int(seen.left() * ratio), int(seen.top() * ratio)),
                        QPoint(int(std::ceil(seen.right() * ratio)), int(std::ceil(seen.bottom() * ratio))));
        const QRect page_dev(QPoint(0, 0), device.toSize());
        bool stand_in_drawn = false;
        for (int ty = dev.top() / kPieceSide; ty * kPieceSide <= dev.bottom(); ++ty) {
            for (int tx = dev.left() / kPieceSide; tx * kPieceSide <= dev.right(); ++tx) {
                const QRect part =
                    QRect(tx * kPieceSide, ty * kPieceSide, kPieceSide, kPieceSide).intersected(page_dev);
                if (part.isEmpty())
                    continue;
                auto it = pieces_.find(PieceKey(i, part));
                if (it != pieces_.end() && it->scale == scale_) {
                    it->used = now;
                    p.drawImage(
                        QRectF(r.topLeft() + QPointF(part.topLeft()) / ratio, QSizeF(part.size()) / ratio),
                        it->image);
                    continue;
                }
                if (!stand_in_drawn) {
                    p.save();
                    p.setClipRect(r);
                    draw_stand_in();
                    p.restore();
                    stand_in_drawn = true;
                }
                wanted_.push_back({i, part});
            }
        }
    }
    // Once what is in sight is drawn, the page after it, so that scrolling on finds it ready.
    if (wanted_.empty() && last + 1 < PageCount()) {
        const QSizeF device = PageRect(last + 1).size() * ratio;
        auto it = pieces_.find(PieceKey(last + 1, QRect()));
        if (device.width() * device.height() <= kWholePagePixels &&
            (it == pieces_.end() || it->scale != scale_))
            wanted_.push_back({last + 1, QRect()});
    }
    DropBeyondBudget();
    DrawNext();
}

void xPdfView::DrawNext()
{
    if (drawing_ || !renderer_)
        return;
    // What was asked for before the last drawing came may be there by now.
    while (!wanted_.empty()) {
        auto it = pieces_.constFind(PieceKey(wanted_.front().page, wanted_.front().rect));
        if (it == pieces_.cend() || it->scale != scale_)
            break;
        wanted_.erase(wanted_.begin());
    }
    if (wanted_.empty())
        return;
    const Wanted w = wanted_.front();
    wanted_.erase(wanted_.begin());
    drawing_ = true;
    const double scale = scale_;
    const double dpi = 72.0 * pixels_per_point_ * scale * devicePixelRatioF();
    const qreal ratio = devicePixelRatioF();
    const int generation = generation_;
    std::shared_ptr<Renderer> renderer = renderer_;
    RunInBackground(
        this, [renderer, w, dpi] { return renderer->Render(w.page, dpi, w.rect); },
        [this, w, scale, ratio, generation](xTaskResult<QImage> &result) {
            drawing_ = false;
            QImage image;
            try {
                image = result.Take();
            } catch (...) {
                // Poppler does not throw; a page it cannot draw stays white.
            }
            if (generation != generation_)
                return DrawNext();
            image.setDevicePixelRatio(ratio);
            Keep(w.page, w.rect, image, scale);
            update();
            emit PageDrawn(w.page);
            DrawNext();
        });
}

void xPdfView::Keep(int page, const QRect &rect, const QImage &image, double scale)
{
    Piece &piece = pieces_[PieceKey(page, rect)];
    piece.image = image;
    piece.scale = scale;
    piece.rect = rect;
    piece.used = tick_;
}

void xPdfView::DropBeyondBudget()
{
    qint64 total = 0;
    for (const Piece &piece : std::as_const(pieces_))
        total += piece.image.sizeInBytes();
    while (total > kDrawnBudgetBytes) {
        // The piece out of sight longest; what the last paint used stays.
        auto oldest = pieces_.end();
        for (auto it = pieces_.begin(); it != pieces_.end(); ++it) {
            if (it->used < tick_ && (oldest == pieces_.end() || it->used < oldest->used))
                oldest = it;
        }
        if (oldest == pieces_.end())
            break;
        total -= oldest->image.sizeInBytes();
        pieces_.erase(oldest);
    }
}
