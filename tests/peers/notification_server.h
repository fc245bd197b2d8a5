#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A real freedesktop notification server on the session bus for tests:
// python-dbusmock's notification-daemon template, whose call log we read back.
class NotificationServer {
public:
    struct Call {
        QString method;
        QVariantList arguments;
    };

    NotificationServer();
    ~NotificationServer();

    // Starts the server and waits until its bus name is owned; `capabilities`
    // replaces the template's own list (which has "body-markup").
    bool start(const QStringList &capabilities = {});
    QList<Call> calls() const;
    QList<Call> callsOf(const QString &method) const;
    void clearCalls() const;
    // Emits one of the service's own signals, as the desktop would.
    void emitSignal(const QString &name, const QString &signature, const QVariantList &arguments) const;

private:
    QProcess m_process;
};
