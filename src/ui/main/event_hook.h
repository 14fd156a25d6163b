// Small helpers the panes use to take events of their widgets: a hook that hands one widget's events to
// a handler, and the test for a plain key press.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <functional>

// Hands the events of one widget to a handler; a true answer consumes the event. Owned by the widget.
class xEventHook : public QObject
{
public:
    xEventHook(QObject *target, std::function<bool(QEvent *)> handler)
        : QObject(target), handler_(std::move(handler))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return handler_(event); }

private:
    std::function<bool(QEvent *)> handler_;
};

// A key pressed without modifiers (type: the key press, or the shortcut override that comes before it).
inline bool IsPlainKey(const QEvent *event, int key, QEvent::Type type = QEvent::KeyPress)
{
    return event->type() == type && static_cast<const QKeyEvent *>(event)->key() == key &&
           static_cast<const QKeyEvent *>(event)->modifiers() == Qt::NoModifier;
}
