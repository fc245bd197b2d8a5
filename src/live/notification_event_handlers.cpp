/*
 * Applies the live channel's notification events to the cached notifications, one repository call
 * per event. Each handler touches nothing of the service after its wait, so it needs no check that
 * the channel still exists.
 */
#include "live/notification_event_handlers.h"

#include "cache/records/companion_converters.h"
#include "cache/repository_manager.h"
#include "core/strict_json.h"
#include "live/sockets_service.h"
#include "models/notification.h"

#include <QPointer>

NotificationEventHandlers::NotificationEventHandlers(SocketsService &service)
    : m_service(service)
{
}

QCoro::Task<> NotificationEventHandlers::readNotifications(QJsonValue)
{
    co_await m_service.repositories().notification.readAllNotifications();
}

QCoro::Task<> NotificationEventHandlers::deleteNotification(QJsonValue payload)
{
    co_await m_service.repositories().notification.deleteNotification(
        StrictJson::toString(payload, QStringLiteral("notification id")));
}

QCoro::Task<> NotificationEventHandlers::storeNotification(QJsonValue payload)
{
    // The payload is converted before the insert is called, so a conversion that throws writes
    // nothing.
    co_await m_service.repositories().notification.insertNotification(
        toCompanion(NotificationModel::fromJson(payload)));
}
