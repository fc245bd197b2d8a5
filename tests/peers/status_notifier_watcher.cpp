/*
 * Keeps the list of tray items that programs register over D-Bus and signals each change. Calls
 * from the bus add entries, and the bus's own notice that a service has gone removes them.
 */
#include "peers/status_notifier_watcher.h"

#include <QDBusConnectionInterface>

StatusNotifierWatcher::StatusNotifierWatcher(QDBusConnection bus, bool hostRegistered, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_hostRegistered(hostRegistered)
{
    connect(m_bus.interface(), &QDBusConnectionInterface::serviceUnregistered, this,
            [this](const QString &service) {
                // The slash keeps ":1.5" from matching ":1.52/Item", while ":1.5" itself and
                // ":1.5/Item" both go.
                const auto gone = [&service](const QString &item) {
                    return item == service || item.startsWith(service + u'/');
                };
                if (m_items.removeIf(gone) > 0)
                    emit StatusNotifierItemUnregistered(service);
            });
}

bool StatusNotifierWatcher::publish()
{
    // The object is registered before the name, so a client that sees the name appear finds the
    // object already there.
    return m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                    QDBusConnection::ExportAllProperties) &&
           m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString &serviceOrPath)
{
    // A bare path is completed with the caller's unique bus name, which message() knows only
    // during a D-Bus call.
    const QString item = serviceOrPath.startsWith(u'/') ? message().service() + serviceOrPath : serviceOrPath;
    if (serviceOrPath.isEmpty() || m_items.contains(item))
        return;
    m_items.append(item);
    emit StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString &)
{
    m_hostRegistered = true;
    emit StatusNotifierHostRegistered();
}
