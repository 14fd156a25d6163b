// Building blocks of the main window's panes: captioned panes, caption labels and splitters.
#include "ui/main/pane_widgets.h"

#include "ui/shell/readable_colors.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Margins and spacing are zero so the caption sits flush above the content. Stretch 1 gives the
// content all the extra height.
QWidget *CaptionedPane(QWidget *parent, const QString &name, QLabel *caption, QWidget *content)
{
    auto *pane = new QWidget(parent);
    pane->setObjectName(name);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    caption->setParent(pane);
    caption->setContentsMargins(4, 2, 4, 2);
    UseCaptionColors(caption);
    layout->addWidget(caption);
    content->setParent(pane);
    layout->addWidget(content, 1);
    return pane;
}

QLabel *NewCaption(const QString &name, const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QSplitter *NewSplitter(const QString &name, Qt::Orientation orientation, QWidget *parent)
{
    auto *s = new QSplitter(orientation, parent);
    s->setObjectName(name);
    // Neither pane can be dragged down to nothing.
    s->setChildrenCollapsible(false);
    return s;
}

void SetFirstPaneSize(QSplitter *splitter, int size)
{
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    // If the panes add up to no more than size, which is the case before layout when all sizes are
    // 0, the splitter's own length is used instead. For example, sizes {0, 0}, size 204 and height
    // 500 give {204, 296}. The second pane keeps at least 1.
    if (total <= size)
        total = splitter->orientation() == Qt::Vertical ? splitter->height() : splitter->width();
    splitter->setSizes({size, std::max(total - size, 1)});
}

int FirstPaneSize(const QSplitter *splitter)
{
    // Returns 0 for a splitter without panes.
    return splitter->sizes().value(0);
}
