// The preview's zoom bar: its buttons and keys, the scales of each choice for a picture and for a PDF, the
// choice kept for the run, and the PDF's page count and page turning.
#include "ui/preview/zoom_bar.h"

#include "core/preview/preview_layout.h"
#include "ui/preview/image_view.h"
#include "ui/preview/pdf_view.h"
#include "ui/shell/theme_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Creates an auto-raised tool button owned by parent. With an icon, a checkable button shows its
// text beside the icon and a plain action button shows the icon only. Without an icon, the text
// alone is the button's face.
QToolButton *BarButton(QWidget *parent, const QString &name, const QString &text, const QString &icon,
                       const QString &tip, bool checkable)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    if (!icon.isEmpty()) {
        b->setIcon(ThemeIcon(icon));
        b->setToolButtonStyle(checkable ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
    return b;
}

} // namespace

// Builds one row from left to right: the three checkable mode buttons, zoom out, the percentage
// label, zoom in, a stretch, then the page group at the far right.
xZoomBar::xZoomBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"zoom_bar"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(2);
    zoom_fit = BarButton(this, u"zoom_fit"_s, u"Fit"_s, u"zoom-fit-best"_s,
                         u"The whole page or picture in the pane"_s, true);
    zoom_width =
        BarButton(this, u"zoom_width"_s, u"Fit Width"_s, u"zoom-fit-width"_s, u"As wide as the pane"_s, true);
    zoom_actual =
        BarButton(this, u"zoom_actual"_s, u"Actual size"_s, u"zoom-original"_s,
                  u"One pixel of the picture on one pixel of the screen; a page at its printed size"_s, true);
    zoom_out =
        BarButton(this, u"zoom_out"_s, u"Zoom out"_s, u"zoom-out"_s, u"Zoom out (Ctrl+minus)"_s, false);
    zoom_label = new QLabel(this);
    zoom_label->setObjectName(u"zoom_label"_s);
    zoom_label->setAlignment(Qt::AlignCenter);
    // The label is wide enough for "1600%" plus 8 pixels, so the buttons beside it do not shift as
    // the percentage grows or shrinks.
    zoom_label->setMinimumWidth(zoom_label->fontMetrics().horizontalAdvance(u"1600%"_s) + 8);
    zoom_in = BarButton(this, u"zoom_in"_s, u"Zoom in"_s, u"zoom-in"_s, u"Zoom in (Ctrl+plus)"_s, false);
    for (QWidget *w : {static_cast<QWidget *>(zoom_fit), static_cast<QWidget *>(zoom_width),
                       static_cast<QWidget *>(zoom_actual), static_cast<QWidget *>(zoom_out),
                       static_cast<QWidget *>(zoom_label), static_cast<QWidget *>(zoom_in)})
        row->addWidget(w);
    row->addStretch(1);
    // The previous button, the page label and the next button share one child widget, so UpdateBar
    // can hide the whole group with one call when no PDF is shown.
    pages = new QWidget(this);
    pages->setObjectName(u"zoom_pages"_s);
    auto *pages_row = new QHBoxLayout(pages);
    pages_row->setContentsMargins(0, 0, 0, 0);
    pages_row->setSpacing(2);
    page_prev = BarButton(pages, u"page_prev"_s, u"Previous page"_s, u"go-previous"_s,
                          u"Previous page (Page Up)"_s, false);
    page_label = new QLabel(pages);
    page_label->setObjectName(u"page_label"_s);
    page_next =
        BarButton(pages, u"page_next"_s, u"Next page"_s, u"go-next"_s, u"Next page (Page Down)"_s, false);
    pages_row->addWidget(page_prev);
    pages_row->addWidget(page_label);
    pages_row->addWidget(page_next);
    row->addWidget(pages);
}

// The object is a child of the bar, so it goes away with the bar. It wires the buttons, the keys,
// the wheel filter and the scroll tracking, then starts hidden until ShowImage or ShowPdf is
// called.
xPreviewZoom::xPreviewZoom(QScrollArea *area, QWidget *surface, xImageView *image, xPdfView *pdf,
                           xZoomBar *bar, QWidget *shortcuts_in)
    : QObject(bar), area_(area), surface_(surface), image_(image), pdf_(pdf), bar_(bar)
{
    connect(bar_->zoom_fit, &QToolButton::clicked, this, &xPreviewZoom::Fit);
    connect(bar_->zoom_width, &QToolButton::clicked, this, &xPreviewZoom::FitWidth);
    connect(bar_->zoom_actual, &QToolButton::clicked, this, &xPreviewZoom::ActualSize);
    // The lambdas call ZoomIn and ZoomOut without a point, so Choose zooms around the middle of
    // the viewport.
    connect(bar_->zoom_in, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(bar_->zoom_out, &QToolButton::clicked, this, [this] { ZoomOut(); });
    connect(bar_->page_prev, &QToolButton::clicked, this, &xPreviewZoom::PreviousPage);
    connect(bar_->page_next, &QToolButton::clicked, this, &xPreviewZoom::NextPage);

    // Zooming works wherever the focus is in the window (nothing else there takes these keys); turning
    // pages only in the preview, where the list would otherwise move its selection.
    auto zoom_key = [this, shortcuts_in](const QKeySequence &keys, auto fn) {
        // A WindowShortcut fires wherever the focus is in shortcuts_in's window. Each shortcut is
        // kept so that UpdateBar can disable it while nothing is shown.
        auto *s = new QShortcut(keys, shortcuts_in, fn, Qt::WindowShortcut);
        zoom_keys_.append(s);
    };
    zoom_key(QKeySequence::ZoomIn, [this] { ZoomIn(); });
    // Ctrl+= is a second zoom-in key, next to the platform's standard ZoomIn sequence.
    zoom_key(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { ZoomIn(); });
    zoom_key(QKeySequence::ZoomOut, [this] { ZoomOut(); });
    auto page_key = [this, shortcuts_in](const QKeySequence &keys, auto fn) {
        // These fire only while shortcuts_in or one of its children has the focus. UpdateBar
        // enables them only while a PDF is shown.
        page_keys_.append(new QShortcut(keys, shortcuts_in, fn, Qt::WidgetWithChildrenShortcut));
    };
    page_key(QKeySequence(Qt::Key_PageDown), [this] { NextPage(); });
    page_key(QKeySequence(Qt::Key_PageUp), [this] { PreviousPage(); });

    // Ctrl+wheel is taken where it arrives, before a view or the scroll area scrolls with it.
    for (QWidget *w :
         {area_->viewport(), surface_, static_cast<QWidget *>(image_), static_cast<QWidget *>(pdf_)})
        w->installEventFilter(this);
    // Each move of the vertical scroll bar, whether made by the user or by the code, goes to
    // ScrollMoved. ScrollMoved updates the current page unless a page turn or a layout is in
    // progress.
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &xPreviewZoom::ScrollMoved);
    // A PDF's pages of other sizes than its first: laid out again on the page shown.
    connect(pdf_, &xPdfView::LayoutChanged, this, [this] {
        // The page is saved before Apply runs, because the scroll moves that Apply makes can
        // change current_page_ through ScrollMoved.
        const int page = current_page_;
        Apply(std::nullopt);
        GoToPage(page);
    });
    // Hide sets Shown::Nothing, so UpdateBar hides the bar and disables every shortcut.
    Hide();
}

// A picture of empty size counts as nothing shown; Apply then returns at once and UpdateBar hides
// the bar. A choice made earlier in the run wins over preview_size. For example, with no choice
// and preview_size equal to kPreviewFitHeight, the mode becomes FitHeight. The view then starts at
// its top-left corner.
void xPreviewZoom::ShowImage(int preview_size)
{
    shown_ = image_->ImageSize().isEmpty() ? Shown::Nothing : Shown::Image;
    preview_size_ = preview_size;
    if (image_choice_) {
        mode_ = image_choice_->mode;
        scale_ = image_choice_->scale;
    } else {
        mode_ = preview_size == kPreviewActual      ? Mode::Actual
                : preview_size == kPreviewFitHeight ? Mode::FitHeight
                                                    : Mode::FitWidth;
    }
    Apply(std::nullopt);
    area_->horizontalScrollBar()->setValue(0);
    area_->verticalScrollBar()->setValue(0);
    UpdateBar();
}

// A PDF with no pages counts as nothing shown. Otherwise it uses the PDF choice from earlier in
// the run, else FitWidth at scale 1.0. GoToPage(0) scrolls to the top and refreshes the bar.
void xPreviewZoom::ShowPdf()
{
    shown_ = pdf_->PageCount() > 0 ? Shown::Pdf : Shown::Nothing;
    mode_ = pdf_choice_ ? pdf_choice_->mode : Mode::FitWidth;
    scale_ = pdf_choice_ ? pdf_choice_->scale : 1.0;
    current_page_ = 0;
    Apply(std::nullopt);
    GoToPage(0);
}

void xPreviewZoom::Hide()
{
    shown_ = Shown::Nothing;
    current_page_ = 0;
    UpdateBar();
}

// The current scale is passed along only to be stored in the choice. For the fitted modes, Apply
// recomputes the scale from the pane through ScaleFor.
void xPreviewZoom::Fit()
{
    Choose(Mode::Fit, scale_, std::nullopt);
}

void xPreviewZoom::FitWidth()
{
    Choose(Mode::FitWidth, scale_, std::nullopt);
}

void xPreviewZoom::ActualSize()
{
    Choose(Mode::Actual, 1.0, std::nullopt);
}

// This does nothing while nothing is shown or when the scale has already reached kMaxZoom. The
// leading :: calls the namespace-level ZoomIn on the scale, not this member.
void xPreviewZoom::ZoomIn(std::optional<QPointF> at)
{
    if (shown_ != Shown::Nothing && scale_ < kMaxZoom)
        Choose(Mode::Scale, ::ZoomIn(scale_), at);
}

void xPreviewZoom::ZoomOut(std::optional<QPointF> at)
{
    if (shown_ != Shown::Nothing && scale_ > kMinZoom)
        Choose(Mode::Scale, ::ZoomOut(scale_), at);
}

// The mode and scale are stored as the choice for the current kind of document, picture or PDF, so
// the next ShowImage or ShowPdf of that kind starts with them.
void xPreviewZoom::Choose(Mode mode, double scale, std::optional<QPointF> at)
{
    if (shown_ == Shown::Nothing)
        return;
    mode_ = mode;
    (shown_ == Shown::Image ? image_choice_ : pdf_choice_) = Choice{mode, scale};
    // Without a point of its own a zoom keeps the middle of the view in place, and a PDF its page.
    const QSizeF view = area_->viewport()->size();
    const QPointF middle(view.width() / 2, view.height() / 2);
    // The page is captured before Apply, because Apply's scroll moves can change current_page_
    // through ScrollMoved.
    const int page = current_page_;
    Apply(at ? at : std::optional<QPointF>(middle), scale);
    // For a PDF, Fit, Fit Width and Actual size chosen without a point return to the top of the
    // page that was shown. Zooming and pointer-based changes keep only the point under the cursor
    // or at the middle.
    if (shown_ == Shown::Pdf && !at && mode != Mode::Scale)
        GoToPage(page);
    else
        UpdateBar();
}

// The setting is laid out once. If a fit-height layout is wider than the pane, a horizontal scroll
// bar will appear and take height, so the layout is redone with that height removed. A fit-width
// layout that is taller than the pane likewise loses the vertical bar's width.
QSize xPreviewZoom::FittedImageSize(Mode mode) const
{
    // As "preview_size" lays it out; the scroll bar that the fitted picture brings takes room from the
    // fitted side, so it fits what is left.
    const QSize free = area_->maximumViewportSize();
    const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize image = image_->ImageSize();
    const int setting = mode == Mode::FitHeight ? kPreviewFitHeight : kPreviewFitWidth;
    xPreviewLayout l = LayoutImagePreview(image, free, setting);
    if (setting == kPreviewFitHeight && l.size.width() > free.width())
        l = LayoutImagePreview(image, free - QSize(0, bar), setting);
    else if (setting == kPreviewFitWidth && l.size.height() > free.height())
        l = LayoutImagePreview(image, free - QSize(bar, 0), setting);
    return l.size;
}

// For a picture in a fitted width or height mode, the scale is the fitted width over the image's
// width. For example, a fitted width of 760 for an image 1520 wide gives 0.5. A zero width yields
// 1.0 instead of dividing by zero.
double xPreviewZoom::ScaleFor(Mode mode) const
{
    const QSize free = area_->maximumViewportSize();
    const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (shown_ == Shown::Image) {
        const QSize image = image_->ImageSize();
        switch (mode) {
        case Mode::Actual:
            return 1.0;
        case Mode::Fit:
            return FitScale(QSizeF(image), QSizeF(free), true);
        case Mode::FitWidth:
        case Mode::FitHeight:
            return image.width() > 0 ? double(FittedImageSize(mode).width()) / image.width() : 1.0;
        case Mode::Scale:
            return scale_;
        }
    }
    if (shown_ == Shown::Pdf) {
        const int m = xPdfView::Margin();
        switch (mode) {
        case Mode::Actual:
            return 1.0;
        case Mode::Fit:
            // The PDF fits inside the pane less a margin on each side. The third argument to
            // FitScale is false here and true for a picture.
            return FitScale(pdf_->LargestPage(), QSizeF(free - QSize(2 * m, 2 * m)), false);
        case Mode::FitWidth:
        case Mode::FitHeight: {
            // A PDF is fitted to its widest page, taken as at least 1 to avoid dividing by zero.
            // For example, a free width of 800, a margin of 10 and a widest page of 600 give
            // 780/600 = 1.3. If the content at that scale is taller than the pane, a vertical
            // scroll bar will take room, so the scale is recomputed from 800 − bar − 20. FitHeight
            // on a PDF is treated like FitWidth.
            const double widest = std::max(1.0, pdf_->WidestPage());
            double s = std::max(1, free.width() - 2 * m) / widest;
            if (pdf_->ContentSize(s).height() > free.height())
                s = std::max(1, free.width() - bar - 2 * m) / widest;
            return s;
        }
        case Mode::Scale:
            return scale_;
        }
    }
    return scale_;
}

// The old scale and scroll position are captured first, because ScrollKeepingPoint needs them. An
// explicit scale is stored before ScaleFor runs, so Mode::Scale returns it. Place resizes the
// content, and then, when a point is given, the scroll bars move so that the content under that
// point stays there.
void xPreviewZoom::Apply(std::optional<QPointF> at, std::optional<double> scale)
{
    if (shown_ == Shown::Nothing)
        return;
    const double old_scale = scale_;
    const QPointF old_scroll(area_->horizontalScrollBar()->value(), area_->verticalScrollBar()->value());
    if (scale)
        scale_ = *scale;
    scale_ = std::clamp(ScaleFor(mode_), kMinZoom / 100, kMaxZoom);
    Place(scale_);
    if (at) {
        const QPointF to = ScrollKeepingPoint(old_scroll, *at, old_scale, scale_);
        area_->horizontalScrollBar()->setValue(qRound(to.x()));
        area_->verticalScrollBar()->setValue(qRound(to.y()));
    }
}

void xPreviewZoom::Place(double scale)
{
    // laying_out_ makes ScrollMoved, and eventFilter's viewport-resize refit, ignore the events
    // caused by this resize.
    laying_out_ = true;
    if (shown_ == Shown::Image) {
        // The setting's fitting has its own exact pixels.
        const QSize size = mode_ == Mode::FitWidth || mode_ == Mode::FitHeight
                               ? FittedImageSize(mode_)
                               : ScaledSize(image_->ImageSize(), scale);
        // In the fitted width and height modes, the picture takes FittedImageSize's exact pixels
        // rather than a size derived from the scale. That way it matches the setting's layout
        // without rounding differences.
        image_->setGeometry(0, 0, size.width(), size.height());
        surface_->resize(size);
    } else if (shown_ == Shown::Pdf) {
        pdf_->SetScale(scale);
        const QSize content = pdf_->ContentSize(scale);
        const QSize free = area_->maximumViewportSize();
        const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The surface is at least as wide as the pane, less the vertical bar when the content is
        // taller than the pane. For example, content of 500×3000 in an 800×600 pane with a
        // 15-pixel bar is laid out 785 wide. A narrow page then spans the pane without adding a
        // horizontal bar.
        const int width =
            std::max(content.width(), free.width() - (content.height() > free.height() ? bar : 0));
        surface_->resize(width, content.height());
        pdf_->setGeometry(0, 0, width, content.height());
    }
    laying_out_ = false;
}

int xPreviewZoom::CurrentPage() const
{
    return shown_ == Shown::Pdf ? current_page_ : -1;
}

// This does nothing on the last page.
void xPreviewZoom::NextPage()
{
    if (shown_ == Shown::Pdf && current_page_ + 1 < pdf_->PageCount())
        GoToPage(current_page_ + 1);
}

void xPreviewZoom::PreviousPage()
{
    if (shown_ != Shown::Pdf)
        return;
    // On the first page, this scrolls back to the very top of the document.
    GoToPage(std::max(0, current_page_ - 1));
}

// The page is clamped to the document's range; a PDF with no pages gives 0. turning_ keeps
// ScrollMoved from replacing the chosen page with the page across the middle of the view. Page 0
// scrolls to 0; any other page scrolls to its top less the margin, so the gap above the page stays
// visible.
void xPreviewZoom::GoToPage(int page)
{
    if (shown_ != Shown::Pdf)
        return UpdateBar();
    current_page_ = std::clamp(page, 0, std::max(0, pdf_->PageCount() - 1));
    turning_ = true;
    area_->verticalScrollBar()->setValue(page == 0 ? 0 : pdf_->PageTop(current_page_) - xPdfView::Margin());
    turning_ = false;
    UpdateBar();
}

void xPreviewZoom::ScrollMoved()
{
    if (shown_ != Shown::Pdf || turning_ || laying_out_)
        return;
    // The page across the middle of the view; the first at the very top.
    const int value = area_->verticalScrollBar()->value();
    // For example, a scroll value of 1000 and a viewport 600 high pick the page at 1300. A
    // negative answer from PageAt falls back to page 0.
    current_page_ = value == 0 ? 0 : std::max(0, pdf_->PageAt(value + area_->viewport()->height() / 2));
    UpdateBar();
}

// Visibility and the shortcuts are set even when nothing is shown, so the keys of a hidden bar
// cannot fire.
void xPreviewZoom::UpdateBar()
{
    const bool shown = shown_ != Shown::Nothing;
    bar_->setVisible(shown);
    for (QShortcut *s : std::as_const(zoom_keys_))
        s->setEnabled(shown);
    for (QShortcut *s : std::as_const(page_keys_))
        s->setEnabled(shown_ == Shown::Pdf);
    if (!shown)
        return;
    // At most one mode button is checked. Scale and FitHeight check none of them.
    bar_->zoom_fit->setChecked(mode_ == Mode::Fit);
    bar_->zoom_width->setChecked(mode_ == Mode::FitWidth);
    bar_->zoom_actual->setChecked(mode_ == Mode::Actual);
    bar_->zoom_label->setText(QString::number(ZoomPercent(scale_)) + u'%');
    bar_->zoom_in->setEnabled(scale_ < kMaxZoom);
    bar_->zoom_out->setEnabled(scale_ > kMinZoom);
    bar_->pages->setVisible(shown_ == Shown::Pdf);
    if (shown_ == Shown::Pdf) {
        const int n = pdf_->PageCount();
        // Pages are shown counting from 1. For example, current_page_ 2 of 12 pages reads "Page 3
        // of 12".
        bar_->page_label->setText(u"Page %1 of %2"_s.arg(current_page_ + 1).arg(n));
        bar_->page_prev->setEnabled(current_page_ > 0);
        bar_->page_next->setEnabled(current_page_ + 1 < n);
    }
}

bool xPreviewZoom::eventFilter(QObject *watched, QEvent *event)
{
    // A Ctrl+wheel event is consumed even when it is too small to zoom, so neither a view nor the
    // scroll area scrolls with it. A plain wheel, or any wheel while nothing is shown, passes
    // through.
    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier) || shown_ == Shown::Nothing)
            return false;
        // The position is mapped into viewport coordinates, which Apply's point-keeping works in,
        // whichever watched widget received the event.
        const QPointF at = static_cast<QWidget *>(watched)->mapTo(area_->viewport(), wheel->position());
        // A notch is 120; a wheel that turns in smaller steps zooms once they add up to one.
        wheel_delta_ += wheel->angleDelta().y();
        // The remainder carries over between events. For example, three steps of 40 give one zoom
        // in and leave 0. A turn the other way first cancels a partial sum.
        while (wheel_delta_ >= 120) {
            wheel_delta_ -= 120;
            ZoomIn(at);
        }
        while (wheel_delta_ <= -120) {
            wheel_delta_ += 120;
            ZoomOut(at);
        }
        return true;
    }
    // Only fitted modes follow a change in the viewport's size; Actual and Scale keep their scale.
    // A resize caused by Place itself is skipped, and a PDF stays on its page.
    if (watched == area_->viewport() && event->type() == QEvent::Resize && !laying_out_ &&
        shown_ != Shown::Nothing &&
        (mode_ == Mode::Fit || mode_ == Mode::FitWidth || mode_ == Mode::FitHeight)) {
        // A fitted document follows the pane's size.
        const int page = current_page_;
        Apply(std::nullopt);
        if (shown_ == Shown::Pdf)
            GoToPage(page);
    }
    return false;
}
