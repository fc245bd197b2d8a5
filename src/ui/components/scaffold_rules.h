#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The rules the scaffolds and the side menu draw by.
class ScaffoldRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static ScaffoldRules *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // 0 for "/chat" and the paths that begin with "/match/", "/user-chat", "/user/"
    // or "/new"; 16 otherwise.
    Q_INVOKABLE static int pagePadding(const QString &path);
    // Whether `location` begins with `route`, compared literally and case-sensitively.
    Q_INVOKABLE static bool startsWithPattern(const QString &location, const QString &route);
    // Whether a press on an entry navigates: not for the empty route nor for the
    // current route pattern itself.
    Q_INVOKABLE static bool changesRoute(const QString &routePattern, const QString &route);
    // The unread badge: empty for 0 (and below), the number up to 9, "9+" from 10.
    Q_INVOKABLE static QString badgeText(int count);
    // Whether the pressed buttons include the mouse's back button (bit value 8).
    Q_INVOKABLE static bool isBackButton(int buttons);
    // Whether a key that no control took goes back where the frame shows Back:
    // Escape alone, Alt+Left (the desktop's Back) or a keyboard's own Back key.
    Q_INVOKABLE static bool isBackKey(int key, int modifiers);
};
