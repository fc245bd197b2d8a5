/*
 * Publishes events between users on the bus and keeps the request notifications in step with them.
 * The request and answer handlers publish the raw payload first and parse it afterwards, so
 * listeners get it even if parsing fails. What follows depends on whether this user sent the
 * request.
 */
#include "live/connection_event_handlers.h"

#include "cache/repository_manager.h"
#include "live/live_payload.h"
#include "live/local_notifications_service.h"
#include "live/sockets_service.h"
#include "models/connection.h"

#include <QPointer>

ConnectionEventHandlers::ConnectionEventHandlers(SocketsService &service)
    : m_service(service)
{
}

QCoro::Task<> ConnectionEventHandlers::publishAvailability(QJsonValue payload)
{
    m_service.publish(QStringLiteral("user:update_availability"),
                      QVariantMap{{QStringLiteral("availability"), variantOf(payload)}});
    co_return;
}

QCoro::Task<> ConnectionEventHandlers::receiveConnectionRequest(QJsonValue payload)
{
    const QString event = QStringLiteral("user:new_request_connection");
    // A payload turned down here is neither published nor parsed.
    if (!SocketsService::isMapOrNone(event, payload))
        co_return;
    m_service.publish(event, variantOf(payload));
    const ConnectionRequest request = ConnectionRequest::fromJson(payload);
    if (!m_service.isOwnUser(request.sender))
        QCoro::connect(m_service.notifications().requestConnection(request), &m_service, [] {});
}

QCoro::Task<> ConnectionEventHandlers::receiveAcceptedConnection(QJsonValue payload)
{
    m_service.publish(QStringLiteral("user:request_accepted"), variantOf(payload));
    const AcceptedConnection connection = AcceptedConnection::fromJson(payload);
    // When this user sent the request, the other side's acceptance is news and is shown. Otherwise
    // this user was the one asked, so the pending request's notification is out of date and is
    // deleted by its sender.
    if (m_service.isOwnUser(connection.request.sender)) {
        QCoro::connect(m_service.notifications().requestAccepted(connection), &m_service, [] {});
        co_return;
    }
    co_await m_service.repositories().notification.deleteRequestNotification(connection.request.sender);
}

QCoro::Task<> ConnectionEventHandlers::publishRemovedPartner(QJsonValue)
{
    // The payload is ignored, so listeners learn that a partner was removed but not which one.
    m_service.publish(QStringLiteral("user:removed_partner"));
    co_return;
}

QCoro::Task<> ConnectionEventHandlers::receiveRejectedConnection(QJsonValue payload)
{
    m_service.publish(QStringLiteral("user:connection_rejected"), variantOf(payload));
    const ConnectionRequest request = ConnectionRequest::fromJson(payload);
    // For a request this user sent, publishing the rejection is all that happens.
    if (!m_service.isOwnUser(request.sender))
        co_await m_service.repositories().notification.deleteRequestNotification(request.sender);
}
