// Tests of the preview's layout arithmetic: fitting images by "preview_size" (never enlarging) and the
// size of embedded objects with and without an extent.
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
};

void tst_preview_layout::image_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<int>("h_range");
    QTest::addColumn<int>("v_range");
    QTest::newRow("fit height") << QSize(2000, 1000) << QSize(400, 300) << 1 << QSize(600, 300) << 600 << 0;
    QTest::newRow("fit width") << QSize(2000, 1000) << QSize(400, 300) << 2 << QSize(400, 200) << 0 << 200;
    QTest::newRow("actual") << QSize(2000, 1000) << QSize(400, 300) << 0 << QSize(2000, 1000) << 2000 << 1000;
    QTest::newRow("small, fit height") << QSize(50, 40) << QSize(400, 300) << 1 << QSize(50, 40) << 50 << 0;
    QTest::newRow("small, fit width") << QSize(50, 40) << QSize(400, 300) << 2 << QSize(50, 40) << 0 << 40;
    QTest::newRow("other value is fit width")
        << QSize(1000, 500) << QSize(300, 300) << 7 << QSize(300, 150) << 0 << 150;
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
    QCOMPARE(l.h_range, l.size.width());
    QCOMPARE(l.v_range, l.size.height());
}

QTEST_GUILESS_MAIN(tst_preview_layout)
#include "tst_preview_layout.moc"
