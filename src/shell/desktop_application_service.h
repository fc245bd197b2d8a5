#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>

class Logger;

// The client's face on the session bus for the desktop's D-Bus activation: it
// owns the well-known name of the application id and exports
// org.freedesktop.Application at the path derived from it, so that a desktop
// hands a link over the bus instead of on a command line, which every local
// user reads. Links that arrive before the window can show them are held
// until `deliver` and then go out in order. Links are never logged: a
// password-reset link carries its token.
class DesktopApplicationService : public QObject {
    Q_OBJECT

public:
    // `logger` must outlive this object.
    explicit DesktopApplicationService(Logger &logger, QDBusConnection bus = QDBusConnection::sessionBus(),
                                       QObject *parent = nullptr);
    // Gives the name back, so that a later client in the same process can own it.
    ~DesktopApplicationService() override;

    // Exports the interface and asks for the name without queueing behind its
    // owner; completes with true once this connection owns it. Without the
    // name the client still runs: the desktop then starts it through the
    // desktop entry's command line and a later instance knocks as before.
    QCoro::Task<bool> claimName();

    // Opens a "quorvane:" link; anything else, or a link that names no location,
    // is refused with one log line and false.
    bool open(const QString &uri);
    // Asks for the window to come forward, with the activation token the
    // desktop handed over (empty for none).
    void activate(const QString &activationToken = {});
    // From now on links are emitted as they come; the held ones go first.
    void deliver();

signals:
    void activated(const QString &activationToken);
    // An in-app location beginning with "/".
    void routeRequested(const QString &route);

private:
    void refuse(const QString &uri, const QString &reason);

    Logger &m_logger;
    QDBusConnection m_bus;
    bool m_exported = false;
    bool m_owned = false;
    bool m_delivering = false;
    QStringList m_heldRoutes;
};
