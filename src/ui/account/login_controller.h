#pragma once

#include "api/auth_service.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The sign-in form's request: one at a time (`busy`), the refusal alert, and on
// success the profile request and the way home through the redirect. Values
// that break the form's rules are never sent.
class LoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    explicit LoginController(QObject *parent = nullptr);

    bool isBusy() const { return m_busy; }

    // The user name the sign-in form starts with: the one a password reset
    // handed on in the route's extra ({"username": ...}), else empty.
    Q_INVOKABLE QString suggestedUsername(const QVariant &routeExtra) const;
    // The user-name field's value after an edit: every space removed.
    Q_INVOKABLE QString withoutSpaces(const QString &value) const;
    // Starts the sign-in; false when nothing was sent (busy, or a value breaks its rule).
    Q_INVOKABLE bool submit(QString username, QString password);

signals:
    void busyChanged();

private:
    QCoro::Task<> signIn(QString username, QString password);
    void setBusy(bool busy);

    AuthService m_auth;
    bool m_busy = false;
};
