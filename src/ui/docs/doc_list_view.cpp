// The document list's four views over one model and one selection: large icons, small icons, list, details.
// The details view is "docs_list" (it owns the column captions); the icon views are shown by "docs_icons".
#include "ui/docs/doc_list_view.h"

#include "ui/docs/doc_list_model.h"

#include <QHeaderView>
#include <QListView>
#include <QTreeView>

using namespace Qt::StringLiterals;

DocListView::DocListView(QWidget *parent) : QStackedWidget(parent), model_(new DocListModel(this))
{
    setObjectName(u"docs_view"_s);

    icons_ = new QListView(this);
    icons_->setObjectName(u"docs_icons"_s);
    icons_->setModel(model_);
    icons_->setModelColumn(DocListModel::ColName);
    icons_->setUniformItemSizes(true); // keeps large folders fast to lay out
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    icons_->setSelectionMode(QAbstractItemView::SingleSelection);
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
    details_->setSelectionMode(QAbstractItemView::SingleSelection);
    details_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    details_->header()->setStretchLastSection(false);
    const int widths[DocListModel::ColumnCount] = {140, 180, 80, 140, 140};
    for (int c = 0; c < DocListModel::ColumnCount; ++c)
        details_->setColumnWidth(c, widths[c]);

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
        setCurrentWidget(details_);
        return;
    }
    if (style == LargeIcons) {
        icons_->setViewMode(QListView::IconMode);
        icons_->setFlow(QListView::LeftToRight);
        icons_->setIconSize(QSize(32, 32));
        icons_->setGridSize(QSize(96, 72));
        icons_->setWordWrap(true);
    } else {
        // Small icons run in rows, the list runs in columns; both with 16-pixel icons beside the text.
        icons_->setViewMode(QListView::ListMode);
        icons_->setFlow(style == SmallIcons ? QListView::LeftToRight : QListView::TopToBottom);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize(style == SmallIcons ? 150 : 180, 20));
        icons_->setWordWrap(false);
    }
    icons_->setWrapping(true);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    setCurrentWidget(icons_);
}
