#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlEngine>

// The session's one-off actions for the views: `Session.logout()` ends the
// session and leads to "/", where the redirect chooses the guest pages. A
// failed logout shows an error toast and leads to "/" too, where the client
// is signed in again or, when the token is gone, signed out.
class SessionFace : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Session)
    QML_SINGLETON
    Q_PROPERTY(bool loggingOut READ loggingOut NOTIFY loggingOutChanged)

public:
    using QObject::QObject;

    bool loggingOut() const { return m_loggingOut; }
    Q_INVOKABLE void logout();

signals:
    void loggingOutChanged();
    // The logout stopped at a failing step.
    void logoutFailed(const QString &message);

private:
    QCoro::Task<> logoutAndLeave();
    void setLoggingOut(bool loggingOut);

    bool m_loggingOut = false;
};
