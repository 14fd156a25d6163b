// The document list's four views over one model and one selection: large icons, small icons, list, details.
// The details view is "docs_list" (it owns the column captions); the icon views are shown by "docs_icons".
#pragma once

#include <QStackedWidget>

class DocListModel;
class QItemSelectionModel;
class QListView;
class QTreeView;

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
    ViewStyle viewStyle() const { return style_; }

private:
    DocListModel *model_;
    QListView *icons_;
    QTreeView *details_;
    ViewStyle style_ = LargeIcons;
};
