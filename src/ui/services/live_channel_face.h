#pragma once

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>

// QML's way onto the live event channel's bus: `LiveChannel.invoke(name, data)`
// sends a named command of the locator's channel.
class LiveChannelFace : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LiveChannel)
    QML_SINGLETON

public:
    using QObject::QObject;

    // `data` is a JS object, or left out for a command without data.
    Q_INVOKABLE void invoke(const QString &name, const QJSValue &data = QJSValue()) const;
};
