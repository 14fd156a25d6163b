// Building blocks of the main window's panes: a pane with a caption line above its content, its caption
// label, and a splitter whose panes never collapse.
#pragma once

#include <QString>

class QLabel;
class QSplitter;
class QWidget;

// A widget named `name` holding `caption` above `content` (both reparented into it).
QWidget *CaptionedPane(QWidget *parent, const QString &name, QLabel *caption, QWidget *content);
// The caption label of a pane.
QLabel *NewCaption(const QString &name, const QString &text);
QSplitter *NewSplitter(const QString &name, Qt::Orientation orientation, QWidget *parent);

// The sizes of a two-pane splitter: the first pane gets `size`, the second the rest.
void SetFirstPaneSize(QSplitter *splitter, int size);
int FirstPaneSize(const QSplitter *splitter);
