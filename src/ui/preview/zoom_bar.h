// The preview's zoom bar ("zoom_bar", under the pane) and what it does: a picture or a PDF shown whole
// (Fit, never enlarging a picture), as wide as the pane (Fit Width), at its actual size, zoomed in and out
// (the buttons, Ctrl+wheel around the pointer, Ctrl+plus and Ctrl+minus), the choice kept for the rest of
// the run for pictures and for PDFs apart; a PDF's pages counted ("Page 3 of 12") and turned (the buttons,
// Page Up and Page Down in the preview).
#pragma once

#include <QObject>
#include <QPointF>
#include <QWidget>
#include <optional>

class QImage;
class QLabel;
class QScrollArea;
class QShortcut;
class QToolButton;
class xImageView;
class xPdfView;

class xZoomBar : public QWidget
{
    Q_OBJECT
public:
    explicit xZoomBar(QWidget *parent = nullptr);

    QToolButton *zoom_fit = nullptr;    // "Fit"
    QToolButton *zoom_width = nullptr;  // "Fit Width"
    QToolButton *zoom_actual = nullptr; // "Actual size"
    QToolButton *zoom_out = nullptr;
    QLabel *zoom_label = nullptr; // "37%"
    QToolButton *zoom_in = nullptr;
    QWidget *pages = nullptr; // the PDF's part: previous, "Page 3 of 12", next
    QToolButton *page_prev = nullptr;
    QLabel *page_label = nullptr;
    QToolButton *page_next = nullptr;
};

class xPreviewZoom : public QObject
{
    Q_OBJECT
public:
    // How a document is shown: the bar's choices, and Fit Height, which only the setting asks for.
    enum class Mode
    {
        Fit,
        FitWidth,
        FitHeight,
        Actual,
        Scale
    };

    // area scrolls surface, which holds both views; shortcuts_in is the widget whose focus (itself or a
    // child) lets Page Up and Page Down turn pages.
    xPreviewZoom(QScrollArea *area, QWidget *surface, xImageView *image, xPdfView *pdf, xZoomBar *bar,
                 QWidget *shortcuts_in);

    // Shows the picture (already in the image view) at the zoom chosen for pictures in this run, or as
    // "preview_size" lays it out (0 Actual, 1 Fit Height, any other Fit Width) while none was chosen.
    void ShowImage(int preview_size);
    // Shows the PDF loaded into the PDF view at the zoom chosen for PDFs in this run, else as wide as the
    // pane, from its first page.
    void ShowPdf();
    // Nothing is shown: the bar goes.
    void Hide();

    void Fit();
    void FitWidth();
    void ActualSize();
    // Zooming in or out keeps the content under `at` (viewport coordinates; the viewport's centre when
    // none is given) in place.
    void ZoomIn(std::optional<QPointF> at = std::nullopt);
    void ZoomOut(std::optional<QPointF> at = std::nullopt);
    void NextPage();
    void PreviousPage();

    Mode mode() const { return mode_; }
    double scale() const { return scale_; }
    // The PDF page shown (from 0), -1 when no PDF is shown.
    int CurrentPage() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Shown
    {
        Nothing,
        Image,
        Pdf
    };
    struct Choice
    {
        Mode mode = Mode::Fit;
        double scale = 1.0;
    };

    void Choose(Mode mode, double scale, std::optional<QPointF> at);
    // Lays the document out for the mode (at that scale for Mode::Scale), keeping the point `at` in place.
    void Apply(std::optional<QPointF> at, std::optional<double> scale = std::nullopt);
    QSize FittedImageSize(Mode mode) const;
    double ScaleFor(Mode mode) const;
    void Place(double scale);
    void GoToPage(int page);
    void ScrollMoved();
    void UpdateBar();

    QScrollArea *area_;
    QWidget *surface_;
    xImageView *image_;
    xPdfView *pdf_;
    xZoomBar *bar_;
    QList<QShortcut *> zoom_keys_;
    QList<QShortcut *> page_keys_;
    Shown shown_ = Shown::Nothing;
    Mode mode_ = Mode::Fit;
    double scale_ = 1.0;
    int preview_size_ = 0;
    std::optional<Choice> image_choice_, pdf_choice_; // kept for the run
    int current_page_ = 0;
    bool turning_ = false;    // the scroll moves because a page was turned
    bool laying_out_ = false; // a layout is in progress (the viewport's size follows)
    int wheel_delta_ = 0;     // of a wheel that turns in small steps
};
