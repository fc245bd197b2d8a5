#pragma once

#include <QCoroTask>
#include <QJsonValue>

class SocketsService;

// The incoming events between users of the live channel: availability and
// connection requests, their answers and their notifications.
// The channel owns it; its tasks check that the channel still exists after each wait.
class ConnectionEventHandlers {
public:
    explicit ConnectionEventHandlers(SocketsService &service);

    QCoro::Task<> publishAvailability(QJsonValue payload);
    QCoro::Task<> receiveConnectionRequest(QJsonValue payload);
    QCoro::Task<> receiveAcceptedConnection(QJsonValue payload);
    QCoro::Task<> publishRemovedPartner(QJsonValue payload);
    QCoro::Task<> receiveRejectedConnection(QJsonValue payload);

private:
    SocketsService &m_service;
};
