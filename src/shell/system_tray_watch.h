#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

// Whether the desktop shows tray icons, followed for the whole session: a
// panel that starts after the client (autostart at login) brings its
// status-notifier watcher onto the session bus later, and a panel that ends
// or restarts takes it away for a while.
//
// Qt decides once per process whether a status-notifier tray exists, the
// first time a tray icon is made or its availability asked, and never asks
// again: asked before a tray host is there, it would never show the icon. So
// Qt is asked only once the watcher is on the bus and says that a host has
// registered, and no tray icon may be made before `available()` holds.
class SystemTrayWatch : public QObject {
    Q_OBJECT

public:
    explicit SystemTrayWatch(QDBusConnection bus, QObject *parent = nullptr);

    // Looks at the bus now and follows it from then on.
    void start();

    bool available() const { return m_available; }

signals:
    void availableChanged(bool available);

private slots:
    // Asks the watcher whether a tray host has registered.
    void lookAtWatcher();

private:
    void onOwnerChanged(const QString &newOwner);
    void setAvailable(bool available);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_serviceWatcher;
    // Counts the watcher's comings and goings.
    quint64 m_owners = 0;
    bool m_available = false;
    bool m_started = false;
};
