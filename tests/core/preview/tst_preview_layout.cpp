// Tests of the preview's layout arithmetic: fitting images by "preview_size" (never enlarging), the size
// of embedded objects with and without an extent, and the zoom bar's steps, Fit and the point kept.
#include "core/preview/preview_layout.h"

#include <QtTest>

class tst_preview_layout : public QObject
{
    Q_OBJECT
private slots:
    void image_data();
    void image();
    void object_data();
    void object();
    void zoomSteps_data();
    void zoomSteps();
    void fitScale_data();
    void fitScale();
    void zoomKeepsPoint();
};

void tst_preview_layout::image_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<int>("h_range");
    QTest::addColumn<int>("v_range");
    // Mode 1 fits the height: 300 / 1000 gives 0.3, so 2000 by 1000 shows as 600 by 300 and only
    // the width of 600 scrolls. Mode 2 fits the width at 400 / 2000 = 0.2, leaving only the height
    // of 200 to scroll. Mode 0 keeps the full size and scrolls both ways.
    QTest::newRow("fit height") << QSize(2000, 1000) << QSize(400, 300) << 1 << QSize(600, 300) << 600 << 0;
    QTest::newRow("fit width") << QSize(2000, 1000) << QSize(400, 300) << 2 << QSize(400, 200) << 0 << 200;
    QTest::newRow("actual") << QSize(2000, 1000) << QSize(400, 300) << 0 << QSize(2000, 1000) << 2000 << 1000;
    // A picture already smaller than the panel keeps its own size in both fit modes, since fitting
    // never enlarges.
    QTest::newRow("small, fit height") << QSize(50, 40) << QSize(400, 300) << 1 << QSize(50, 40) << 50 << 0;
    QTest::newRow("small, fit width") << QSize(50, 40) << QSize(400, 300) << 2 << QSize(50, 40) << 0 << 40;
    // A mode other than 0, 1 or 2 lays out as fit width: 300 / 1000 gives 300 by 150.
    QTest::newRow("other value is fit width")
        << QSize(1000, 500) << QSize(300, 300) << 7 << QSize(300, 150) << 0 << 150;
    // The scale is 100 / 333, and 1001 times it is 300.6, which is shown as 301.
    QTest::newRow("rounding") << QSize(1001, 333) << QSize(500, 100) << 1 << QSize(301, 100) << 301 << 0;
    QTest::newRow("empty image") << QSize(0, 0) << QSize(400, 300) << 1 << QSize(0, 0) << 0 << 0;
}

void tst_preview_layout::image()
{
    QFETCH(QSize, image);
    QFETCH(QSize, panel);
    QFETCH(int, mode);
    const xPreviewLayout l = LayoutImagePreview(image, panel, mode);
    QTEST(l.size, "shown");
    QTEST(l.h_range, "h_range");
    QTEST(l.v_range, "v_range");
}

void tst_preview_layout::object_data()
{
    QTest::addColumn<QSizeF>("extent");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSize>("shown");
    // With no usable extent the object is taken as A4. 210 by 297 mm at 100 dpi is 826.8 by 1169.3
    // pixels, shown as 827 by 1170. At 96 dpi it is 793.7 by 1122.5, shown as 794 by 1123.
    QTest::newRow("no extent is A4") << QSizeF() << 100.0 << QSize(827, 1170);
    QTest::newRow("empty extent is A4") << QSizeF(0, 0) << 96.0 << QSize(794, 1123);
    // 254 mm = 10 inches.
    QTest::newRow("extent") << QSizeF(25400, 12700) << 96.0 << QSize(960, 480);
}

void tst_preview_layout::object()
{
    QFETCH(QSizeF, extent);
    QFETCH(double, dpi);
    const xPreviewLayout l = LayoutObjectPreview(extent, dpi, dpi);
    QTEST(l.size, "shown");
    // An object scrolls over its whole shown size in both directions.
    QCOMPARE(l.h_range, l.size.width());
    QCOMPARE(l.v_range, l.size.height());
}

void tst_preview_layout::zoomSteps_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("actual size") << 1.0 << 1.25 << 0.75;
    // A scale between two steps, such as a Fit result of 0.4, moves to the neighbouring step each
    // way: 0.5 in and 0.333 out.
    QTest::newRow("a Fit between steps") << 0.4 << 0.5 << 0.333;
    // A scale within rounding of a step counts as that step, so 0.9995 steps like 1.
    QTest::newRow("just below a step") << 0.9995 << 1.25 << 0.75;
    // At either end of the ladder, the step in that direction stays where it is.
    QTest::newRow("smallest") << 0.05 << 0.1 << 0.05;
    QTest::newRow("largest") << 16.0 << 16.0 << 12.0;
    // A scale below the smallest step goes to 0.05 in both directions.
    QTest::newRow("below the ladder") << 0.01 << 0.05 << 0.05;
}

void tst_preview_layout::zoomSteps()
{
    QFETCH(double, scale);
    QTEST(ZoomIn(scale), "in");
    QTEST(ZoomOut(scale), "out");
}

void tst_preview_layout::fitScale_data()
{
    QTest::addColumn<QSizeF>("content");
    QTest::addColumn<QSizeF>("panel");
    QTest::addColumn<bool>("never_enlarge");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("shown"); // ScaledSize of the content at that scale
    // The scale is the smaller of the two ratios: 800 / 3000 and 400 / 2000 give 0.2, so 3000 by
    // 2000 shows as 600 by 400.
    QTest::newRow("wide photo, short pane")
        << QSizeF(3000, 2000) << QSizeF(800, 400) << true << 0.2 << QSize(600, 400);
    // 350 / 3508 is about 0.0998, below 1000 / 2480. 2480 times it is 247.4, shown as 247.
    QTest::newRow("tall scan, wide pane")
        << QSizeF(2480, 3508) << QSizeF(1000, 350) << true << 350.0 / 3508 << QSize(247, 350);
    QTest::newRow("small picture stays")
        << QSizeF(120, 80) << QSizeF(800, 400) << true << 1.0 << QSize(120, 80);
    // With never_enlarge false the scale may pass 1; here both ratios are 2.
    QTest::newRow("page may grow") << QSizeF(400, 566) << QSizeF(800, 1132) << false << 2.0
                                   << QSize(800, 1132);
    // Empty content gets a scale of 1.
    QTest::newRow("nothing to fit") << QSizeF(0, 0) << QSizeF(800, 400) << true << 1.0 << QSize(0, 0);
}

void tst_preview_layout::fitScale()
{
    QFETCH(QSizeF, content);
    QFETCH(QSizeF, panel);
    QFETCH(bool, never_enlarge);
    QFETCH(double, scale);
    const double s = FitScale(content, panel, never_enlarge);
    QCOMPARE(s, scale);
    const QSize shown = ScaledSize(content.toSize(), s);
    QTEST(shown, "shown");
    // Whatever the scale, the rounded size must still fit inside the panel.
    QVERIFY(shown.width() <= panel.width() && shown.height() <= panel.height());
}

void tst_preview_layout::zoomKeepsPoint()
{
    // The content point under (100, 50) of the view, 500 + 100 = 600 across at scale 1, is 750 across at
    // 1.25: the view scrolls to 650 to keep it under the pointer.
    QCOMPARE(ScrollKeepingPoint(QPointF(500, 200), QPointF(100, 50), 1.0, 1.25), QPointF(650, 262.5));
    // Zooming back from 1.25 to 1 at the same pointer position returns to the starting scroll. The
    // vertical 262.5 above is (200 + 50) times 1.25 minus 50.
    QCOMPARE(ScrollKeepingPoint(QPointF(650, 262.5), QPointF(100, 50), 1.25, 1.0), QPointF(500, 200));
    QCOMPARE(ZoomPercent(0.3333), 33);
    // A scale of 0.0004 is 0.04 percent, yet it reads as 1.
    QCOMPARE(ZoomPercent(0.0004), 1);
}

QTEST_GUILESS_MAIN(tst_preview_layout)
#include "tst_preview_layout.moc"
