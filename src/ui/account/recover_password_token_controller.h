#pragma once

#include "api/auth_service.h"
#include "api/user_service.h"

#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The page of one password-reset token. Once `token` is set it asks whose
// password is being reset (`state` Loading, then Ready with `userName` and
// `userImage`, or Failed, which leaves for "/" after `failureRedirectMs`).
// `submit` sets the new password; an accepted reset shows the success toast
// and opens the sign-in form with the account's user name filled in, where
// the person signs in with the new password herself: a link can name any
// account, so the session the reset returns is never stored or used. The
// reset waits for the service no longer than guestRequestLimit. The token
// and the password reach no log line.
class RecoverPasswordTokenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    // The route's path parameters; their "token" becomes `token`.
    Q_PROPERTY(QVariantMap routeParameters READ routeParameters WRITE setRouteParameters NOTIFY tokenChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY stateChanged)
    Q_PROPERTY(QString userImage READ userImage NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    enum State { Loading, Ready, Failed };
    Q_ENUM(State)

    static constexpr int failureRedirectMs = 3000;
    static constexpr int toastMs = 5000;
    static constexpr int passwordMinLength = 6;

    explicit RecoverPasswordTokenController(QObject *parent = nullptr);

    QString token() const { return m_token; }
    // Only the first non-empty token counts: the owner is asked for once.
    void setToken(const QString &token);
    QVariantMap routeParameters() const { return m_routeParameters; }
    void setRouteParameters(const QVariantMap &parameters);
    State state() const { return m_state; }
    QString userName() const { return m_userName; }
    QString userImage() const { return m_userImage; }
    bool isBusy() const { return m_busy; }

    // False when nothing was sent (busy, no owner yet, or the password breaks its rules).
    Q_INVOKABLE bool submit(QString password);

signals:
    void tokenChanged();
    void stateChanged();
    void busyChanged();

private:
    QCoro::Task<> loadOwner(QString token);
    QCoro::Task<> updatePassword(QString token, QString password);
    void leadToSignIn();
    void setState(State state);
    void setBusy(bool busy);

    AuthService m_auth;
    UserService m_users;
    QTimer m_redirect;
    QString m_token;
    QVariantMap m_routeParameters;
    QString m_userName;
    QString m_userImage;
    QString m_username;
    State m_state = Loading;
    bool m_busy = false;
};
