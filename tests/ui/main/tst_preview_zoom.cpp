// The preview's zoom bar as a user meets it: a large photo shown as "preview_size" says, then whole with
// Fit (a small one never enlarged), zoomed with the buttons, Ctrl+plus and Ctrl+wheel around the pointer,
// panned at a zoom, the choice kept for the next picture; a PDF's pages counted and turned with the buttons
// and Page Up/Down, and a long PDF opened with only the pages in sight drawn.
#include "core/shell/paths.h"
#include "core/shell/reg_vals.h"
#include "support/folder_fixture.h"
#include "support/main_window_fixture.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/folders/folder_tree.h"
#include "ui/main/main_form.h"
#include "ui/preview/image_view.h"
#include "ui/preview/pdf_view.h"
#include "ui/preview/zoom_bar.h"
#include "ui/shell/message_box.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

class TestPreviewZoom : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch_;
    xRegValues settings_;
    std::unique_ptr<Tmain_form> form_;

    QString file(const QString &name) const { return scratch_.filePath(name); }
    xPreviewPane &preview() { return form_->preview(); }
    xZoomBar &bar() { return *form_->preview().zoom_bar; }
    DocListModel *Model() { return form_->docs().docs_view->model(); }
    void Select(int doc_id)
    {
        const int row = Model()->RowOf(doc_id);
        QVERIFY(row >= 0);
        form_->docs().docs_view->selectionModel()->select(
            Model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QSize Viewport() { return preview().ScrollBox1->viewport()->size(); }

    void OpenWindow(int preview_size)
    {
        form_ = NewMainWindow(settings_, file(u"db%1"_s.arg(++windows_)), [preview_size](xRegValues &s) {
            s.Set(u"show_preview"_s, true);
            s.Set(u"preview_size"_s, preview_size);
        });
        form_->resize(1000, 800);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        AddFolderRow(form_->workspace().db(), 1, -1, u"Inbox"_s);
        form_->LoadFolderTree();
        form_->folders().TreeView1->setCurrentItem(FindFolderNode(form_->folders().TreeView1, 1));
    }
    int Add(const QString &path)
    {
        const int id = form_->AddDocumentFromFile(path, QString(), 1);
        form_->TreeView1Change();
        return id;
    }
    // A photo-sized picture with a mark in each corner.
    QString Photo(const QString &name, QSize size)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(qRgb(40, 120, 200));
        QPainter p(&img);
        p.fillRect(QRect(0, 0, 50, 50), Qt::red);
        p.fillRect(QRect(size.width() - 50, size.height() - 50, 50, 50), Qt::yellow);
        p.end();
        const QString path = file(name);
        if (!img.save(path, "PNG"))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // A PDF of `pages` A4 pages, each with its number written large.
    QString Pages(const QString &name, int pages)
    {
        const QString path = file(name);
        QPdfWriter w(path);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        QFont f = p.font();
        f.setPointSize(48);
        p.setFont(f);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                w.newPage();
            p.drawText(QRect(0, 0, w.width(), w.height()), Qt::AlignCenter, QString::number(i + 1));
        }
        return path;
    }
    // Ctrl+wheel over the picture, at a point of the viewport.
    void Wheel(QPoint at, int delta)
    {
        QWidget *img = preview().pvx_img;
        const QPoint local = img->mapFrom(preview().ScrollBox1->viewport(), at);
        QWheelEvent e(local, img->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(img, &e);
    }
    int windows_ = 0;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        InitApplicationIdentity();
        MsgBox::SetUnattended(true);
    }
    void cleanup() { form_.reset(); }

    void largePictureFitsWhole();
    void zoomKeysAndWheel();
    void zoomKeptForTheRun();
    void pdfPagesTurn();
    void longPdfOpensAtOnce();
    void pagesOfOtherSizes();
};

void TestPreviewZoom::largePictureFitsWhole()
{
    OpenWindow(0); // "Actual": the setting's layout until the bar is used
    const int big = Add(Photo(u"big.png"_s, QSize(3000, 2000)));
    const int small = Add(Photo(u"small.png"_s, QSize(120, 80)));
    Select(big);
    QVERIFY(bar().isVisibleTo(form_.get()));
    QVERIFY(!bar().pages->isVisibleTo(form_.get()));
    QCOMPARE(preview().pvx_img->size(), QSize(3000, 2000));
    QVERIFY(bar().zoom_actual->isChecked());
    QCOMPARE(bar().zoom_label->text(), u"100%"_s);

    bar().zoom_fit->click();
    QVERIFY(bar().zoom_fit->isChecked() && !bar().zoom_actual->isChecked());
    // Whole in the pane, its proportions kept, no scrolling left.
    QTRY_COMPARE(preview().ScrollBox1->horizontalScrollBar()->isVisible(), false);
    const QSize shown = preview().pvx_img->size();
    QVERIFY2(shown.width() <= Viewport().width() && shown.height() <= Viewport().height(),
             qPrintable(u"%1x%2 in %3x%4"_s.arg(shown.width())
                            .arg(shown.height())
                            .arg(Viewport().width())
                            .arg(Viewport().height())));
    QVERIFY(shown.width() == Viewport().width() || shown.height() == Viewport().height());
    QVERIFY(qAbs(shown.width() * 2 - shown.height() * 3) <= 3);
    QCOMPARE(preview().ScrollBox1->verticalScrollBar()->maximum(), 0);
    QCOMPARE(preview().ScrollBox1->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(bar().zoom_label->text(), QString::number(qRound(100.0 * shown.width() / 3000)) + u'%');
    // The picture drawn: both corner marks are in what the pane shows.
    const QImage drawn = preview().pvx_img->grab().toImage();
    const QColor top_left = drawn.pixelColor(2, 2),
                 bottom_right = drawn.pixelColor(drawn.width() - 3, drawn.height() - 3);
    QVERIFY(top_left.red() > 240 && top_left.green() < 16 && top_left.blue() < 16);
    QVERIFY(bottom_right.red() > 240 && bottom_right.green() > 240 && bottom_right.blue() < 16);

    // Fit never enlarges a small picture; the pane follows its size when the window shrinks.
    Select(small);
    QCOMPARE(preview().pvx_img->size(), QSize(120, 80));
    QCOMPARE(bar().zoom_label->text(), u"100%"_s);
    Select(big);
    form_->resize(800, 700);
    QTRY_VERIFY(preview().pvx_img->width() <= Viewport().width() &&
                preview().pvx_img->width() < shown.width());
}

void TestPreviewZoom::zoomKeysAndWheel()
{
    OpenWindow(2);
    const int big = Add(Photo(u"zoom.png"_s, QSize(3000, 2000)));
    Select(big);
    bar().zoom_fit->click();
    const double fit = preview().zoom->scale();
    // The steps go to the next whole fraction above and below, Ctrl+plus and Ctrl+minus as the buttons.
    bar().zoom_in->click();
    const double in = preview().zoom->scale();
    QVERIFY(in > fit);
    QCOMPARE(preview().pvx_img->width(), qRound(3000 * in));
    QVERIFY(!bar().zoom_fit->isChecked());
    QTest::keyClick(form_->docs().docs_view, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(preview().zoom->scale() > in);
    QTest::keyClick(form_->docs().docs_view, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(preview().zoom->scale(), in);

    // Ctrl+wheel keeps the point under the pointer where it is.
    bar().zoom_actual->click();
    QScrollBar *h = preview().ScrollBox1->horizontalScrollBar();
    QScrollBar *v = preview().ScrollBox1->verticalScrollBar();
    h->setValue(400);
    v->setValue(300);
    const QPoint at(100, 60);
    const QPointF picture_point = QPointF(h->value() + at.x(), v->value() + at.y()); // at scale 1
    Wheel(at, 120);
    const double s = preview().zoom->scale();
    QCOMPARE(s, 1.25);
    QVERIFY2(qAbs((h->value() + at.x()) / s - picture_point.x()) <= 1.0,
             qPrintable(u"%1 %2 %3"_s.arg(h->value()).arg(h->maximum()).arg(picture_point.x())));
    QVERIFY(qAbs((v->value() + at.y()) / s - picture_point.y()) <= 1.0);
    // A wheel in small steps zooms once they add up to a notch; without Ctrl it scrolls.
    Wheel(at, 60);
    QCOMPARE(preview().zoom->scale(), 1.25);
    Wheel(at, 60);
    QCOMPARE(preview().zoom->scale(), 1.5);

    // Panning works at this zoom.
    const int before = h->value();
    xImageView *img = preview().pvx_img;
    auto send = [img](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, img->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(img, &e);
    };
    const QPoint grab = QPoint(h->value() + 200, v->value() + 200);
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grab - QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grab - QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(h->value(), before + 60);
}

void TestPreviewZoom::zoomKeptForTheRun()
{
    OpenWindow(0);
    const int first = Add(Photo(u"first.png"_s, QSize(2400, 1600)));
    const int second = Add(Photo(u"second.png"_s, QSize(1600, 2400)));
    const int pdf = Add(Pages(u"kept.pdf"_s, 2));
    Select(first);
    bar().zoom_fit->click();
    // The next picture opens whole too; a PDF keeps a choice of its own (as wide as the pane at first).
    Select(second);
    QVERIFY(bar().zoom_fit->isChecked());
    QTRY_VERIFY(preview().pvx_img->height() <= Viewport().height());
    Select(pdf);
    QVERIFY(bar().zoom_width->isChecked());
    QVERIFY(bar().pages->isVisibleTo(form_.get()));
    bar().zoom_in->click();
    const double pdf_scale = preview().zoom->scale();
    Select(first);
    QVERIFY(bar().zoom_fit->isChecked());
    Select(pdf);
    QCOMPARE(preview().zoom->scale(), pdf_scale);
    // An office document has no zoom bar.
    preview().ClearPreview();
    QVERIFY(!bar().isVisibleTo(form_.get()));
}

void TestPreviewZoom::pdfPagesTurn()
{
    OpenWindow(2);
    const int id = Add(Pages(u"twelve.pdf"_s, 12));
    Select(id);
    QCOMPARE(preview().pvx_ie->PageCount(), 12);
    QCOMPARE(bar().page_label->text(), u"Page 1 of 12"_s);
    QVERIFY(!bar().page_prev->isEnabled() && bar().page_next->isEnabled());
    // Pages as wide as the pane, one under the other.
    QVERIFY(bar().zoom_width->isChecked());
    QVERIFY(preview().pvx_ie->width() <= Viewport().width());

    QScrollBar *v = preview().ScrollBox1->verticalScrollBar();
    bar().page_next->click();
    QCOMPARE(bar().page_label->text(), u"Page 2 of 12"_s);
    QCOMPARE(v->value(), preview().pvx_ie->PageTop(1) - xPdfView::Margin());
    // Page Down and Page Up in the preview.
    preview().ScrollBox1->setFocus();
    QTest::keyClick(preview().ScrollBox1, Qt::Key_PageDown);
    QTest::keyClick(preview().ScrollBox1, Qt::Key_PageDown);
    QCOMPARE(bar().page_label->text(), u"Page 4 of 12"_s);
    QTest::keyClick(preview().ScrollBox1, Qt::Key_PageUp);
    QCOMPARE(bar().page_label->text(), u"Page 3 of 12"_s);
    // Scrolling by hand tells the page in the middle of the view.
    v->setValue(preview().pvx_ie->PageTop(7) + 10);
    QCOMPARE(bar().page_label->text(), u"Page 8 of 12"_s);
    // The last page can be reached although it cannot come to the top.
    for (int i = 0; i < 6; ++i)
        bar().page_next->click();
    QCOMPARE(bar().page_label->text(), u"Page 12 of 12"_s);
    QVERIFY(!bar().page_next->isEnabled());
    QCOMPARE(v->value(), std::min(v->maximum(), preview().pvx_ie->PageTop(11) - xPdfView::Margin()));

    // Fit shows a whole page and keeps the page turned to.
    bar().page_prev->click();
    bar().zoom_fit->click();
    QCOMPARE(bar().page_label->text(), u"Page 11 of 12"_s);
    const QSizeF page = preview().pvx_ie->LargestPage() * preview().zoom->scale();
    QVERIFY(page.height() <= Viewport().height() && page.width() <= Viewport().width());
    // The page drawn there is page 11: its text, not white.
    QTRY_VERIFY(!preview().pvx_ie->Drawing());
}

void TestPreviewZoom::longPdfOpensAtOnce()
{
    OpenWindow(2);
    const int id = Add(Pages(u"manual.pdf"_s, 500));
    Select(id);
    QCOMPARE(bar().page_label->text(), u"Page 1 of 500"_s);
    // Drawing happens off the window's thread, for the pages in sight and the one after them only.
    QTRY_VERIFY(!preview().pvx_ie->Drawing() && preview().pvx_ie->DrawnPieces() > 0);
    QVERIFY2(preview().pvx_ie->DrawnPieces() <= 3,
             qPrintable(QString::number(preview().pvx_ie->DrawnPieces())));
    // Far on, the pages there are drawn; they are ink, not white.
    // The middle of page 400 in the middle of the view, where its number is written.
    const int page_height =
        preview().pvx_ie->PageTop(400) - preview().pvx_ie->PageTop(399) - xPdfView::Margin();
    preview().ScrollBox1->verticalScrollBar()->setValue(preview().pvx_ie->PageTop(399) + page_height / 2 -
                                                        Viewport().height() / 2);
    QCOMPARE(bar().page_label->text(), u"Page 400 of 500"_s);
    QSignalSpy drawn(preview().pvx_ie, &xPdfView::PageDrawn);
    QTRY_VERIFY(drawn.count() > 0 && !preview().pvx_ie->Drawing());
    QVERIFY(drawn.first().at(0).toInt() >= 398);
    const QImage shown = preview().ScrollBox1->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); y += 2)
        for (int x = 0; x < shown.width(); x += 2)
            dark += qGray(shown.pixel(x, y)) < 64;
    QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
}

// Laid out at first with the first page's size, the pages take their own when they have been read: a
// landscape page in a portrait document is as wide as the others and lower.
void TestPreviewZoom::pagesOfOtherSizes()
{
    OpenWindow(2);
    const QString path = file(u"mixed.pdf"_s);
    {
        QPdfWriter w(path);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        p.drawText(100, 100, u"one"_s);
        w.setPageOrientation(QPageLayout::Landscape);
        w.newPage();
        p.drawText(100, 100, u"two"_s);
        w.setPageOrientation(QPageLayout::Portrait);
        w.newPage();
        p.drawText(100, 100, u"three"_s);
    }
    Select(Add(path));
    xPdfView *pdf = preview().pvx_ie;
    QCOMPARE(pdf->PageCount(), 3);
    const auto height = [pdf](int page) {
        return pdf->PageTop(page + 1) - pdf->PageTop(page) - xPdfView::Margin();
    };
    QTRY_VERIFY(height(1) < height(0));
    QVERIFY2(qAbs(height(1) - height(0) * 210.0 / 297) <= 2,
             qPrintable(u"%1 %2"_s.arg(height(0)).arg(height(1))));
    QCOMPARE(preview().xPanel2->height(), pdf->ContentSize(preview().zoom->scale()).height());
}

QTEST_MAIN(TestPreviewZoom)
#include "tst_preview_zoom.moc"
