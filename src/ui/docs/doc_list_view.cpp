// The document list's four views over one model and one selection: large icons, small icons, list, details.
// The details view is "docs_list" (it owns the column captions); the icon views are shown by "docs_icons".
#include "ui/docs/doc_list_view.h"

#include "core/shell/units.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/sharp_icons.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Text the size column holds as a plain number of bytes ("Unknown" and the like are no number).
bool SizeValue(const QVariant &display, qint64 *bytes)
{
    const QString text = display.toString();
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    bool ok = false;
    *bytes = text.toLongLong(&ok);
    return ok;
}

// The horizontal room the style leaves for an item's text.
int TextMargin(const QWidget *widget)
{
    const QStyle *style = widget ? widget->style() : QApplication::style();
    return 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
}

} // namespace

QStringList TwoLineName(const QString &name, const QFont &font, int width)
{
    QTextLayout layout(name, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {name};
    }
    first.setLineWidth(width);
    const int cut = first.textStart() + first.textLength();
    layout.endLayout();
    const QString rest = name.mid(cut).trimmed();
    if (rest.isEmpty())
        return {name.trimmed()};
    // What does not fit on the second line goes from its middle, so the name's end (its number, its
    // extension) stays in sight.
    return {name.left(cut).trimmed(), QFontMetrics(font).elidedText(rest, Qt::ElideMiddle, width)};
}

xDocItemDelegate::xDocItemDelegate(QAbstractItemView *view, int size_column)
    : QStyledItemDelegate(view), view_(view), size_column_(size_column)
{
}

void xDocItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A name cut short loses its middle, never its end.
    option->textElideMode = Qt::ElideMiddle;
    qint64 bytes = 0;
    if (index.column() == size_column_ && SizeValue(index.data(Qt::DisplayRole), &bytes)) {
        option->text = ReadableSize(bytes);
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    const auto *list = qobject_cast<const QListView *>(view_);
    if (list && list->viewMode() == QListView::IconMode && !option->text.isEmpty()) {
        const int width = std::max(16, ItemSize(list).width() - TextMargin(list));
        option->text = TwoLineName(option->text, option->font, width).join(QChar::LineSeparator);
        option->features &= ~QStyleOptionViewItem::WrapText;
    }
}

QSize xDocItemDelegate::ItemSize(const QListView *list)
{
    // One cell of the grid less the spacing between cells.
    return list->gridSize() - QSize(4, 2);
}

QSize xDocItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Every cell of the icon views is the grid's (the view takes one entry's size for all).
    if (const auto *list = qobject_cast<const QListView *>(view_); list && list->gridSize().isValid())
        return ItemSize(list);
    return QStyledItemDelegate::sizeHint(option, index);
}

void xDocItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const qreal ratio =
        option.widget ? option.widget->devicePixelRatioF() : painter->device()->devicePixelRatioF();
    if (sharp_ && ratio > 1.0 && index.column() == DocListModel::ColName) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The version of the document's content: its entry's modification time and size.
        const QString version = index.siblingAtColumn(DocListModel::ColModified).data().toString() + u'|' +
                                index.siblingAtColumn(DocListModel::ColSize).data().toString();
        QPixmap sharp = sharp_->Find(index.data(DocListModel::DocIdRole).toInt(), version,
                                     qRound(opt.decorationSize.width() * ratio));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(ratio);
            opt.icon = QIcon(sharp);
            const QWidget *widget = option.widget;
            QStyle *style = widget ? widget->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
    }
    // Stored icons are smaller than the screen's pixels at a scale factor above 1: scaled smoothly, not in
    // blocks.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QStyledItemDelegate::paint(painter, option, index);
}

bool xDocItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    qint64 bytes = 0;
    if (event->type() == QEvent::ToolTip && index.column() == size_column_ &&
        SizeValue(index.data(Qt::DisplayRole), &bytes)) {
        QToolTip::showText(event->globalPos(), ExactSize(bytes), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void FitDocColumns(QTreeView *view, int created_column, int modified_column, int size_column)
{
    // Wide enough for the longest date and time of the locale and for sizes up to "1023.9 MB".
    const QFontMetrics fm(view->font());
    const int pad = TextMargin(view) + 16;
    const QString date = DocListModel::DateText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)));
    const int date_width = fm.horizontalAdvance(date) + pad;
    for (int c : {created_column, modified_column})
        view->setColumnWidth(c, std::max(view->columnWidth(c), date_width));
    view->setColumnWidth(
        size_column, std::max(view->columnWidth(size_column), fm.horizontalAdvance(u"1023.9 MB"_s) + pad));
}

DocListView::DocListView(QWidget *parent)
    : QStackedWidget(parent), model_(new DocListModel(this)), sharp_(new xSharpIcons(this))
{
    setObjectName(u"docs_view"_s);

    icons_ = new QListView(this);
    icons_->setObjectName(u"docs_icons"_s);
    icons_->setModel(model_);
    icons_->setModelColumn(DocListModel::ColName);
    icons_->setUniformItemSizes(true); // keeps large folders fast to lay out
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    // Several documents at once: Ctrl+click, Shift+click, Ctrl+A, Shift+arrows, and a rubber band drawn
    // from an empty spot in the icon views.
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setSelectionRectVisible(true);
    // A click on an icon selects the document's whole row, as the details view does, so every command
    // finds the selected document whichever view the user works in.
    icons_->setSelectionBehavior(QAbstractItemView::SelectRows);
    icons_->setEditTriggers(QAbstractItemView::EditKeyPressed);

    details_ = new QTreeView(this);
    details_->setObjectName(u"docs_list"_s);
    details_->setModel(model_);
    details_->setSelectionModel(icons_->selectionModel()); // one selection for every view
    details_->setRootIsDecorated(false);
    details_->setItemsExpandable(false);
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    details_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    details_->header()->setStretchLastSection(false);
    const int widths[DocListModel::ColumnCount] = {140, 180, 80, 140, 140};
    for (int c = 0; c < DocListModel::ColumnCount; ++c)
        details_->setColumnWidth(c, widths[c]);
    FitDocColumns(details_, DocListModel::ColCreated, DocListModel::ColModified, DocListModel::ColSize);
    auto *details_delegate = new xDocItemDelegate(details_, DocListModel::ColSize);
    auto *icons_delegate = new xDocItemDelegate(icons_, -1);
    details_delegate->SetSharpIcons(sharp_);
    icons_delegate->SetSharpIcons(sharp_);
    details_->setItemDelegate(details_delegate);
    icons_->setItemDelegate(icons_delegate);
    connect(sharp_, &xSharpIcons::Ready, this, [this] {
        icons_->viewport()->update();
        details_->viewport()->update();
    });
    // The list views' cells follow the longest name listed.
    connect(model_, &QAbstractItemModel::modelReset, this, &DocListView::FitGrid);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &DocListView::FitGrid);
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                if (from.column() <= DocListModel::ColName && to.column() >= DocListModel::ColName &&
                    (roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                    FitGrid();
            });

    addWidget(icons_);
    addWidget(details_);
    SetViewStyle(LargeIcons);
}

QItemSelectionModel *DocListView::selectionModel() const
{
    return icons_->selectionModel();
}

QWidget *DocListView::currentView() const
{
    return currentWidget();
}

void DocListView::SetViewStyle(ViewStyle style)
{
    style_ = style;
    model_->SetUseLargeIcons(style == LargeIcons);
    if (style == Details) {
        FitGrid();
        setCurrentWidget(details_);
        return;
    }
    if (style == LargeIcons) {
        icons_->setViewMode(QListView::IconMode);
        icons_->setFlow(QListView::LeftToRight);
        icons_->setIconSize(QSize(32, 32));
        icons_->setWordWrap(true);
    } else {
        // Small icons run in rows, the list runs in columns; both with 16-pixel icons beside the text.
        icons_->setViewMode(QListView::ListMode);
        icons_->setFlow(style == SmallIcons ? QListView::LeftToRight : QListView::TopToBottom);
        icons_->setIconSize(QSize(16, 16));
        icons_->setWordWrap(false);
    }
    FitGrid();
    icons_->setWrapping(true);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    setCurrentWidget(icons_);
}

void DocListView::SetIconSource(DataSourceType db_type, const QString &location)
{
    sharp_->SetSource(db_type, location);
}

void DocListView::FitGrid()
{
    const QFontMetrics fm(icons_->font());
    const auto longest_name = [this, &fm] {
        int longest = 0;
        for (int r = 0; r < model_->rowCount(); ++r)
            longest = std::max(
                longest, fm.horizontalAdvance(model_->index(r, DocListModel::ColName).data().toString()));
        return longest;
    };
    if (style_ == Details) {
        // The name column grows (never shrinks) to the longest name listed, within bounds.
        const int wanted = std::clamp(longest_name() + 16 + 24, 140, 360);
        if (details_->columnWidth(DocListModel::ColName) < wanted)
            details_->setColumnWidth(DocListModel::ColName, wanted);
        return;
    }
    QSize grid;
    if (style_ == LargeIcons) {
        // The icon above two lines of name.
        grid = QSize(std::max(112, fm.averageCharWidth() * 18), 32 + 12 + 2 * fm.lineSpacing());
    } else {
        // One line: as wide as the longest name listed, within bounds, so names are seldom cut.
        const int base = style_ == SmallIcons ? 150 : 180;
        grid = QSize(std::clamp(longest_name() + 16 + 16, base, 2 * base), std::max(20, fm.height() + 6));
    }
    if (icons_->gridSize() != grid)
        icons_->setGridSize(grid);
}
