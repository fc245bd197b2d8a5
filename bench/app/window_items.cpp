/*
 * Looks up a window's items by object name and gives the scene point at an item's centre. Both
 * exact-name lookups share one depth-first walk that uses a list as a stack, starts from the
 * object tree and goes on through visual children. The prefix check walks the visual children of a
 * single item instead. Each walk drops an item that is invisible or fully transparent without
 * queueing its children.
 */
#include "window_items.h"

#include <QSet>

namespace {

bool shown(const QQuickItem *item)
{
    return item->isVisible() && item->opacity() > 0;
}

QList<QQuickItem *> collect(QQuickWindow *window, const QString &objectName, bool firstOnly)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending = window->findChildren<QQuickItem *>();
    QQuickItem *root = window->contentItem();
    pending.prepend(root->parentItem() ? root->parentItem() : root);
    // An item can be queued both as an object descendant and as someone's visual child; this set
    // keeps it from being reported twice.
    QSet<QQuickItem *> seen;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item || seen.contains(item) || !shown(item))
            continue;
        seen.insert(item);
        if (item->objectName() == objectName) {
            found.append(item);
            if (firstOnly)
                break;
        }
        pending.append(item->childItems());
    }
    return found;
}

} // namespace

QQuickItem *WindowItems::find(QQuickWindow *window, const QString &objectName)
{
    const QList<QQuickItem *> found = collect(window, objectName, true);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem *> WindowItems::findAll(QQuickWindow *window, const QString &objectName)
{
    return collect(window, objectName, false);
}

bool WindowItems::showsPrefixed(QQuickItem *within, const QString &prefix)
{
    QList<QQuickItem *> pending{within};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!shown(item))
            continue;
        if (item != within && item->objectName().startsWith(prefix))
            return true;
        pending.append(item->childItems());
    }
    return false;
}

QPoint WindowItems::centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
