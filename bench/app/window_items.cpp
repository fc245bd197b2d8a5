#include "window_items.h"

#include <QSet>

namespace {

bool shown(const QQuickItem *item)
{
    return item->isVisible() && item->opacity() > 0;
}

} // namespace

QQuickItem *WindowItems::find(QQuickWindow *window, const QString &objectName)
{
    QList<QQuickItem *> pending = window->findChildren<QQuickItem *>();
    QQuickItem *root = window->contentItem();
    pending.prepend(root->parentItem() ? root->parentItem() : root);
    QSet<QQuickItem *> seen;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item || seen.contains(item) || !shown(item))
            continue;
        seen.insert(item);
        if (item->objectName() == objectName)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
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
