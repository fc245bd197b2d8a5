#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "updater/controller/desktop_updater_controller.h"
class QJSEngine;
class QQmlEngine;

// The process-wide slot of the one update controller: empty until start-up
// fills it after the window's first frame, never changed afterwards. The
// window lays the update dialog over its page while it holds a controller,
// whose texts follow each change of the client's language.
class UpdaterSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *controller READ controllerObject NOTIFY controllerChanged)

public:
    explicit UpdaterSlot(QObject *parent = nullptr);

    static UpdaterSlot &instance();
    static UpdaterSlot *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Every instance shows the one process-wide controller.
    static DesktopUpdaterController *controller();
    QObject *controllerObject() const;
    static void setController(DesktopUpdaterController *controller);

signals:
    void controllerChanged();
};
