// How the document list draws its entries: names on two lines in the large-icon view, cut in the middle
// beyond that; sizes in readable units, right-aligned, with the exact bytes as the tooltip; dates whole;
// cells of the one-line views as wide as the longest name.
#include "core/shell/units.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QLocale>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

DocListEntry Entry(int id, const QString &name, qint64 size)
{
    DocListEntry e;
    e.doc_id = id;
    e.name = name;
    e.type = u"JPG Images"_s;
    e.size = size;
    e.created = QDateTime(QDate(2024, 12, 28), QTime(23, 58, 58));
    e.modified = e.created;
    return e;
}

// The text and alignment a delegate draws for an index.
QStyleOptionViewItem Drawn(QAbstractItemView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    auto *delegate = qobject_cast<xDocItemDelegate *>(view->itemDelegate());
    Q_ASSERT(delegate);
    delegate->initStyleOption(&option, index);
    return option;
}

} // namespace

class TestDocListView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void twoLineNames_data();
    void twoLineNames();
    void detailsColumns();
    void iconViewCells();
};

void TestDocListView::twoLineNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("share"); // the width as a share of the name's own
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("whole"); // every character shown
    QTest::newRow("short") << u"Logo.png"_s << 1.2 << 1 << true;
    QTest::newRow("two lines") << u"Evening at the lake"_s << 0.7 << 2 << true;
    QTest::newRow("one long word") << u"IMG_20240817_141503_pano"_s << 0.6 << 2 << true;
    QTest::newRow("too long")
        << u"Evening at the lake, the boats coming home after a long day on the water.jpg"_s << 0.3 << 2
        << false;
}

void TestDocListView::twoLineNames()
{
    QFETCH(QString, name);
    QFETCH(double, share);
    QFETCH(int, lines);
    QFETCH(bool, whole);
    QFont font = QApplication::font();
    const int width = int(QFontMetrics(font).horizontalAdvance(name) * share);
    const QStringList shown = TwoLineName(name, font, width);
    QCOMPARE(shown.size(), lines);
    for (const QString &line : shown)
        QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= width, qPrintable(line));
    if (whole) {
        QCOMPARE(QString(shown.join(QString())).remove(u' '), QString(name).remove(u' '));
    } else {
        // The start stays on the first line, the end (the extension) on the second, the middle goes.
        QVERIFY(name.startsWith(shown.first()));
        QVERIFY(shown.last().endsWith(u".jpg"_s));
        QVERIFY(shown.last().contains(QChar(0x2026)));
    }
}

void TestDocListView::detailsColumns()
{
    DocListView view;
    view.resize(900, 300);
    view.model()->SetEntries(
        {Entry(1, u"photo"_s, 1234567), Entry(2, u"note"_s, 512), Entry(3, u"empty"_s, 0)});
    view.SetViewStyle(DocListView::Details);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTreeView *details = view.details();
    const QModelIndex size = view.model()->index(0, DocListModel::ColSize);
    // The model keeps the byte count; the list shows it readable and right-aligned.
    QCOMPARE(size.data().toString(), u"1234567"_s);
    const QStyleOptionViewItem drawn = Drawn(details, size);
    QCOMPARE(drawn.text, u"1.2 MB"_s);
    QVERIFY(drawn.displayAlignment & Qt::AlignRight);
    QCOMPARE(Drawn(details, view.model()->index(1, DocListModel::ColSize)).text, u"512 bytes"_s);
    QCOMPARE(Drawn(details, view.model()->index(2, DocListModel::ColSize)).text,
             view.model()->index(2, 2).data().toString());
    // The exact size as the tooltip.
    const QRect cell = details->visualRect(size);
    QHelpEvent tip(QEvent::ToolTip, cell.center(), details->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(details->viewport(), &tip);
    QTRY_COMPARE(QToolTip::text(), ExactSize(1234567));
    QCOMPARE(ExactSize(1234567), u"1,234,567 bytes"_s);
    // Dates are never cut.
    const QFontMetrics fm(details->font());
    for (int c : {int(DocListModel::ColCreated), int(DocListModel::ColModified)})
        QVERIFY(details->columnWidth(c) >
                fm.horizontalAdvance(view.model()->index(0, c).data().toString()) + 8);
    QVERIFY(details->columnWidth(DocListModel::ColSize) > fm.horizontalAdvance(u"1023.9 MB"_s));
}

void TestDocListView::iconViewCells()
{
    DocListView view;
    view.resize(600, 400);
    const QString long_name = u"IMG_20240817_141503_panorama_of_the_old_harbour_at_dusk.jpg"_s;
    view.model()->SetEntries({Entry(1, u"Evening at the lake"_s, 10), Entry(2, long_name, 20)});
    view.SetViewStyle(DocListView::LargeIcons);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView *icons = view.icons();
    const QFontMetrics fm(icons->font());
    // Room for the icon and two lines of name.
    QVERIFY(icons->gridSize().height() >= 32 + 2 * fm.lineSpacing());
    const QStyleOptionViewItem first = Drawn(icons, view.model()->index(0, 0));
    QCOMPARE(first.text.split(QChar::LineSeparator).size(), 2);
    const QStyleOptionViewItem second = Drawn(icons, view.model()->index(1, 0));
    QCOMPARE(second.text.split(QChar::LineSeparator).size(), 2);
    QVERIFY(second.text.startsWith(u"IMG_"_s) && second.text.endsWith(u".jpg"_s));

    // One line beside a small icon: the cells widen to the longest name (within bounds).
    view.SetViewStyle(DocListView::List);
    QVERIFY(icons->gridSize().width() >= std::min(fm.horizontalAdvance(long_name), 2 * 180));
    QCOMPARE(Drawn(icons, view.model()->index(1, 0)).textElideMode, Qt::ElideMiddle);
    view.SetViewStyle(DocListView::SmallIcons);
    QVERIFY(icons->gridSize().width() >= std::min(fm.horizontalAdvance(long_name), 2 * 150));
}

QTEST_MAIN(TestDocListView)
#include "tst_doc_list_view.moc"
