#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "updater/controller/desktop_updater_controller.h"

// The listener's rules: at every notice of the controller it asks for the
// update dialog when the state calls for a decision and no request is
// pending; the request is confirmed once the current event round is over
// (the frame in progress drawn) and only while the rule still holds.
class UpdateDialogRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)

public:
    explicit UpdateDialogRequests(QObject *parent = nullptr);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    bool pending() const { return m_pendingToken != 0; }

    Q_INVOKABLE void tryShowDialog();
    // The dialog closed, in any way.
    Q_INVOKABLE void dialogClosed();

signals:
    void controllerChanged();
    void pendingChanged();
    void openRequested();

private:
    void confirm(quint64 token);
    void clearRequest(quint64 token);

    QPointer<DesktopUpdaterController> m_controller;
    quint64 m_pendingToken = 0;
    quint64 m_nextToken = 1;
    bool m_open = false;
};
