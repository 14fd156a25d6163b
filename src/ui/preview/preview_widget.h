// The preview pane's embedded office document, as the picture of its first page (LibreOffice, when
// installed) or as a card, and mouse panning. The picture and the PDF have views of their own (image_view,
// pdf_view).
#pragma once

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QScrollArea;
class xOleObject;

// An embedded document: a card with the class icon, the type name, the document's file name and its size,
// replaced by the first page as LibreOffice renders it (through PDF, at the screen's pixel density) when it
// is installed (off the user-interface thread, one conversion per document content kept for the run; showing
// another document cancels a conversion still running).
class xObjectView : public QWidget
{
    Q_OBJECT
public:
    explicit xObjectView(QWidget *parent = nullptr);

    // Shows the object under the document's own file name; work_dir is a private folder for the conversion.
    void SetObject(const xOleObject &object, const QString &file_name, const QString &work_dir);
    // Forgets the object (a conversion still running for it is given up).
    void Clear();
    bool ShowsPicture() const { return !picture_.isNull(); }
    // A page picture is being made for the object shown.
    bool Converting() const { return converting_; }
    // The content hash of the object shown.
    QByteArray ShownContent() const { return shown_key_; }
    QString CardText() const { return card_text_; }
    // The size the view wants: the picture's, else the card's.
    QSize PreferredSize() const;

    // The first page of a document file, converted to PDF by LibreOffice and rendered at the device pixel
    // ratio (the image carries it); null when LibreOffice is not installed or the conversion fails.
    static QImage RenderFirstPage(const QString &native_file, const QString &work_dir, qreal ratio,
                                  const std::function<bool()> &cancelled = {});

signals:
    // The page picture replaced the card; the view's preferred size changed.
    void PictureReady();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void PictureArrived(const QImage &page);

    std::shared_ptr<std::atomic_int> generation_ = std::make_shared<std::atomic_int>(0);
    bool converting_ = false;
    QByteArray shown_key_;
    QImage picture_;
    QIcon icon_;
    QString card_text_;
};

// Panning a scroll area's content with the left mouse button: open hand while hovering, closed hand
// while dragging, the mouse captured by the pressed widget until release. Install on each widget that
// shows the content.
class xPanFilter : public QObject
{
    Q_OBJECT
public:
    xPanFilter(QScrollArea *area, QObject *parent = nullptr);
    void Watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *area_;
    QPoint start_;
    bool dragging_ = false;
};
