/*
 * Logs notification calls and queues the answers to Notify, which the test lets out one at a time,
 * oldest first. An id is settled when its call arrives, not when it is answered, so releasing late
 * does not change the numbering. Closing a notification is only logged and leaves the queue as it
 * is.
 */
#include "peers/late_notification_server.h"

#include <QDBusConnectionInterface>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString connectionName = QStringLiteral("late-notification-server");

} // namespace

LateNotificationServer::LateNotificationServer()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
{
}

LateNotificationServer::~LateNotificationServer()
{
    m_bus.unregisterService(service);
    m_bus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(connectionName);
}

bool LateNotificationServer::start()
{
    // The object is registered before the name, so a client that sees the name appear already
    // finds something to call.
    if (!m_bus.isConnected() ||
        !m_bus.registerObject(path, this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    return m_bus.interface()->registerService(service, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement) ==
           QDBusConnectionInterface::ServiceRegistered;
}

void LateNotificationServer::releaseOne()
{
    if (m_held.isEmpty())
        return;
    const Held held = m_held.takeFirst();
    m_bus.send(held.call.createReply(QVariant::fromValue(held.id)));
}

QStringList LateNotificationServer::GetCapabilities()
{
    return {QStringLiteral("body"), QStringLiteral("actions")};
}

uint LateNotificationServer::Notify(const QString &, uint replacesId, const QString &, const QString &summary,
                                    const QString &, const QStringList &, const QVariantMap &, int)
{
    m_log << QStringLiteral("Notify %1 %2").arg(summary).arg(replacesId);
    // With a delayed reply Qt ignores the 0 returned below; releaseOne() builds the real answer
    // from the stored message.
    setDelayedReply(true);
    // Two new notifications get 1 and 2, a replacement of 1 keeps 1, and the next new one gets 3.
    m_held.append(Held{message(), replacesId != 0 ? replacesId : ++m_lastId});
    return 0;
}

void LateNotificationServer::CloseNotification(uint id)
{
    m_log << QStringLiteral("Close %1").arg(id);
}
