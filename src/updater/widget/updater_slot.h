#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "updater/controller/desktop_updater_controller.h"
class QJSEngine;
class QQmlEngine;

// The process-wide slot of the one update controller: empty until start-up
// fills it, never changed afterwards. Both scaffolds lay the update dialog
// over their page while it holds a controller, whose texts follow each
// change of the client's language.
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
