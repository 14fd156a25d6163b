// The preview's PDF view ("pvx_ie"): the pages one under the other at a zoom, drawn off the window's thread
// as they come into sight (a white page until then), only the part in sight of a page shown very large,
// and a bounded number of drawn pages kept, so a manual of hundreds of pages opens at once.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class xPdfView : public QWidget
{
    Q_OBJECT
public:
    explicit xPdfView(QWidget *parent = nullptr);
    ~xPdfView() override;

    // Opens the file (its bytes are read, so the file may go afterwards). False when it is not a PDF
    // Poppler can read; the view is then empty.
    bool LoadFile(const QString &path);
    void Clear();
    int PageCount() const;

    // The zoom: 1 shows a page at its printed size on this screen (the screen's dots per inch).
    void SetScale(double scale);
    double Scale() const { return scale_; }
    // The largest page's width and height in pixels at scale 1.
    QSizeF LargestPage() const;
    // The widest page's width in pixels at scale 1.
    double WidestPage() const { return LargestPage().width(); }
    // The size all pages need at the scale, margins included.
    QSize ContentSize(double scale) const;
    // Where a page's top edge is in the view at the current scale (the margin above it excluded), and
    // the page shown at a height of the view.
    int PageTop(int page) const;
    int PageAt(int y) const;
    // The margin around the pages.
    static int Margin();

    // For tests and the bench: pages (or parts of pages) drawn and kept, and whether drawing is still to do.
    int DrawnPieces() const { return int(pieces_.size()); }
    bool Drawing() const { return drawing_; }

signals:
    // A page (or part of one) has been drawn and shown.
    void PageDrawn(int page);
    // The pages' own sizes came and differ from the first page's, which they were laid out with: the
    // content's size changed.
    void LayoutChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Piece
    {
        QImage image;
        double scale = 0;
        QRect rect; // in the page's device pixels at that scale; empty for the whole page
        std::uint64_t used = 0;
    };
    struct Wanted
    {
        int page = -1;
        QRect rect; // as in Piece
    };
    class Renderer;

    void SetPageSizes(std::vector<QSizeF> sizes);
    QRectF PageRect(int page) const; // in the view at the current scale
    static quint64 PieceKey(int page, const QRect &rect);
    void DrawNext();
    void Keep(int page, const QRect &rect, const QImage &image, double scale);
    void DropBeyondBudget();

    std::shared_ptr<Renderer> renderer_; // drawing, on the background's thread; none without a document
    std::vector<QSizeF> page_sizes_;     // in points
    std::vector<double> page_tops_;      // at scale 1 in pixels, margins included
    double scale_ = 1.0;
    double pixels_per_point_ = 96.0 / 72.0;
    QHash<quint64, Piece> pieces_; // by page and part
    std::vector<Wanted> wanted_;   // in sight and not drawn, the first to draw first
    std::uint64_t tick_ = 0;
    bool drawing_ = false;
    int generation_ = 0; // what was asked for a document shown before this one is no longer wanted
};
