// The document list's four views over one model and one selection: large icons, small icons, list, details.
// The details view is "docs_list" (it owns the column captions); the icon views are shown by "docs_icons".
#pragma once

#include "core/db/kinds.h"

#include <QStackedWidget>
#include <QStyledItemDelegate>

class DocListModel;
class xSharpIcons;
class QItemSelectionModel;
class QListView;
class QTreeView;

// How the document lists draw their items: names cut in the middle (in the large-icon view wrapped on two
// lines first), sizes right-aligned in readable units with the exact bytes as the tooltip, and stored icons
// scaled smoothly on screens with more pixels. size_column -1: no size column.
class xDocItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    xDocItemDelegate(QAbstractItemView *view, int size_column);
    // Where sharper pictures of the entries come from on screens with more pixels per point (none: the
    // stored icons, scaled).
    void SetSharpIcons(xSharpIcons *icons) { sharp_ = icons; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // What is drawn for the index (public for the tests' look at it).
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    static QSize ItemSize(const QListView *list);

    QAbstractItemView *view_;
    int size_column_;
    xSharpIcons *sharp_ = nullptr;
};

// A name on at most two lines of the width: wrapped at a word boundary (or anywhere in a long word), the
// rest on the second line, cut in its middle when it is still too long.
QStringList TwoLineName(const QString &name, const QFont &font, int width);

// Widens a document list's date columns to the longest date and time of the locale, and its size column
// to a readable size.
void FitDocColumns(QTreeView *view, int created_column, int modified_column, int size_column);

class DocListView : public QStackedWidget
{
    Q_OBJECT
public:
    enum ViewStyle
    {
        LargeIcons = 0,
        SmallIcons = 1,
        List = 2,
        Details = 3
    };

    explicit DocListView(QWidget *parent = nullptr);

    DocListModel *model() const { return model_; }
    QItemSelectionModel *selectionModel() const;
    QTreeView *details() const { return details_; }
    QListView *icons() const { return icons_; }
    // The view the user sees now.
    QWidget *currentView() const;

    void SetViewStyle(ViewStyle style);
    // The database whose documents are listed, for the sharper pictures (empty: none).
    void SetIconSource(DataSourceType db_type, const QString &location);
    xSharpIcons *sharpIcons() const { return sharp_; }
    ViewStyle viewStyle() const { return style_; }

private:
    // The cells of the icon views: two lines of name under a large icon, the longest name beside a small one.
    void FitGrid();

    DocListModel *model_;
    xSharpIcons *sharp_;
    QListView *icons_;
    QTreeView *details_;
    ViewStyle style_ = LargeIcons;
};
