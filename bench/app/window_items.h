#pragma once

#include <QQuickItem>
#include <QQuickWindow>

// Items of a window as a person sees them. An ApplicationWindow's items are
// not all under its content item, and list delegates have no object parent:
// the walk follows the object tree and every item's visual children.
namespace WindowItems {

// The first shown item with that objectName; nullptr when none shows.
QQuickItem *find(QQuickWindow *window, const QString &objectName);
// Every shown item with that objectName.
QList<QQuickItem *> findAll(QQuickWindow *window, const QString &objectName);
// Whether a shown item below `within` has an objectName that starts with `prefix`.
bool showsPrefixed(QQuickItem *within, const QString &prefix);
QPoint centreOf(const QQuickItem *item);

} // namespace WindowItems
