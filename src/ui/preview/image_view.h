// The preview's picture ("pvx_img"): the image drawn into the widget's rectangle at any zoom, only the part
// in sight, from a halved copy when it is shown small, so a large photo zooms and pans without delay.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

class xImageView : public QWidget
{
    Q_OBJECT
public:
    explicit xImageView(QWidget *parent = nullptr);

    // The picture shown; a null image shows nothing.
    void SetImage(const QImage &image);
    void Clear();
    const QImage &image() const { return image_; }
    // The image's size in pixels (0 x 0 when it did not decode).
    QSize ImageSize() const { return image_.size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The copy of the image halved `level` times (level 0 the image itself), made when first needed.
    const QImage &Level(int level);

    QImage image_;
    std::vector<QImage> levels_; // levels_[k] is the image halved k + 1 times
};
