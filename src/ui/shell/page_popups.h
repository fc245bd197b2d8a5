#pragma once

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The popups of a page. A popup shows in the window's overlay, not inside its
// page, so hiding a page leaves its popups open, a modal one over the page on top.
class PagePopups : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static PagePopups *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Closes every popup open in `overlay` (the window's Overlay.overlay) that
    // belongs to `page`; returns how many.
    Q_INVOKABLE static int closeAll(QQuickItem *page, QQuickItem *overlay);
};
