#pragma once

#include <QCoroTask>
#include <QJsonValue>

class SocketsService;

// The incoming notification events of the live channel: they write the cached
// notifications.
// The channel owns it; its tasks check that the channel still exists after each wait.
class NotificationEventHandlers {
public:
    explicit NotificationEventHandlers(SocketsService &service);

    QCoro::Task<> readNotifications(QJsonValue payload);
    QCoro::Task<> deleteNotification(QJsonValue payload);
    QCoro::Task<> storeNotification(QJsonValue payload);

private:
    SocketsService &m_service;
};
