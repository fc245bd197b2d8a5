#pragma once

#include "shell/xembed_tray_watch.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

// Whether the desktop shows tray icons, followed for the whole session: a
// panel that starts after the client (autostart at login) brings its tray
// later, and a panel that ends or restarts takes it away for a while.
//
// Qt shows the icon on one of two roads: a status-notifier host (through the
// StatusNotifierWatcher on the session bus) or, on X11, an XEmbed tray (the
// display's tray selection). It picks the road once per process, the first
// time a tray icon is made or its availability asked, and never again: asked
// before a status-notifier host is there, it keeps to XEmbed. So Qt is asked
// only once a road is there: the status-notifier host when the watcher says
// one has registered, else an XEmbed tray once the watcher has answered that
// none has. No tray icon may be made before `available()` holds.
class SystemTrayWatch : public QObject {
    Q_OBJECT

public:
    explicit SystemTrayWatch(QDBusConnection bus, QObject *parent = nullptr);

    // Looks at the bus and the display now and follows them from then on.
    void start();

    bool available() const { return m_available; }

signals:
    void availableChanged(bool available);

private slots:
    // Asks the watcher whether a tray host has registered.
    void lookAtWatcher();

private:
    enum class Road : uchar { undecided, statusNotifier, xembed };

    void onOwnerChanged(const QString &newOwner);
    void decide();
    void setAvailable(bool available);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_serviceWatcher;
    XEmbedTrayWatch m_xembed;
    // Counts the watcher's comings and goings.
    quint64 m_owners = 0;
    // Looks at the watcher not answered yet.
    int m_looking = 0;
    bool m_hostRegistered = false;
    Road m_road = Road::undecided;
    bool m_available = false;
    bool m_started = false;
};
