#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class DesktopApplicationService;

// The org.freedesktop.Application interface of the desktop's D-Bus activation,
// exported on the service that owns it: each call is handed to the service and
// answered at once, so a caller never waits on the window.
class DesktopApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // `bus` is the connection the service is exported on, which carries the error replies.
    DesktopApplicationAdaptor(DesktopApplicationService *service, QDBusConnection bus);

public slots:
    void Activate(const QVariantMap &platform_data);
    // Brings the window forward as Activate does once a link opened. Answers
    // with an InvalidArgs error when any of the URIs was refused; the others
    // are opened all the same, unless one is longer than a link can be: then
    // none is looked at.
    void Open(const QStringList &uris, const QVariantMap &platform_data, const QDBusMessage &call);
    // The desktop entry declares no actions: every name is answered with an error.
    void ActivateAction(const QString &action_name, const QVariantList &parameter,
                        const QVariantMap &platform_data, const QDBusMessage &call);

private:
    void refuse(const QDBusMessage &call, QDBusError::ErrorType error, const QString &text);

    DesktopApplicationService *m_service;
    QDBusConnection m_bus;
};
