// The natural order of names: numbers by value, letters without regard to case.
#include "core/shell/natural_order.h"

#include <QtTest>
#include <algorithm>

using namespace Qt::StringLiterals;

class tst_natural_order : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void sorted();
};

void tst_natural_order::order_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    QTest::newRow("2 before 10") << u"note 2"_s << u"note 10"_s << -1;
    QTest::newRow("letters first") << u"alpha 9"_s << u"beta 1"_s << -1;
    QTest::newRow("case folded") << u"Note 2"_s << u"note 2"_s << 0;
    QTest::newRow("capital folded") << u"B"_s << u"a"_s << 1;
    QTest::newRow("longer after") << u"note"_s << u"note 1"_s << -1;
    QTest::newRow("numbers inside") << u"img2b"_s << u"img12a"_s << -1;
    QTest::newRow("zeros by value") << u"page 007"_s << u"page 8"_s << -1;
    // Values that are equal in number are then told apart by their zeros: "7" sorts before "007".
    QTest::newRow("equal value, fewer zeros first") << u"page 7"_s << u"page 007"_s << -1;
    // The 20-digit number is above the largest signed 64-bit value, yet it must still compare as
    // greater than 9.
    QTest::newRow("long numbers") << u"12345678901234567890"_s << u"9"_s << 1;
    QTest::newRow("digit against letter") << u"1"_s << u"a"_s << -1;
    // A null QString sorts before any non-empty name.
    QTest::newRow("empty") << QString() << u"a"_s << -1;
}

void tst_natural_order::order()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // NaturalCompare may return any magnitude, so only its sign is compared; a result of -7, for
    // example, counts as -1.
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    QCOMPARE(sign(NaturalCompare(a, b)), expected);
    // Swapping the arguments must flip the sign, so every row also checks the reverse order; a row
    // expecting 0 must give 0 both ways.
    QCOMPARE(sign(NaturalCompare(b, a)), -expected);
}

void tst_natural_order::sorted()
{
    QStringList names{u"note 10"_s, u"Note 1"_s, u"note 2"_s, u"note 1a"_s, u"note 20"_s, u"a"_s};
    // std::sort needs a strict less-than, so NaturalLess is used here rather than the three-way
    // compare; "Note 1" lands before "note 1a" because a name that ends sooner comes first.
    std::sort(names.begin(), names.end(),
              [](const QString &x, const QString &y) { return NaturalLess(x, y); });
    QCOMPARE(names,
             (QStringList{u"a"_s, u"Note 1"_s, u"note 1a"_s, u"note 2"_s, u"note 10"_s, u"note 20"_s}));
}

QTEST_GUILESS_MAIN(tst_natural_order)
#include "tst_natural_order.moc"
