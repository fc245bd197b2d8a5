#pragma once

#include <QPointF>
#include <QString>

class QQuickItem;
class QQuickWindow;

// Where a person's press, hover or wheel at a point of the window goes, read
// from the item tree as Qt Quick delivers pointer events: the items drawn
// topmost first (children over their parent, by z and then by order), hidden,
// disabled and culled items and everything a clipping item cuts off left out;
// the first item that takes the pointer there wins (a mouse area, a control, a
// pointer handler other than a hover or wheel handler). The popups' overlay
// takes it only while a modal popup shows.
class PointerReach {
public:
    // Why a pointer at `scenePoint` would not reach `target`: empty when it
    // does (the target, an item inside it, or the item holding it takes the
    // pointer, or nothing does), otherwise the reason, naming the item that
    // would take it instead.
    static QString missReason(QQuickWindow *window, QQuickItem *target, QPointF scenePoint);

    // A short readable name: the objectName, else the type, with the nearest
    // named item holding it.
    static QString describe(const QQuickItem *item);
};
