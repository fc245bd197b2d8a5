#pragma once

#include <QCoroTask>
#include <QJsonValue>

class SocketsService;

// The incoming match events of the live channel: they update the cached
// matches, publish to the bus and show invitations and match starts.
// The channel owns it; its tasks check that the channel still exists after each wait.
class MatchEventHandlers {
public:
    explicit MatchEventHandlers(SocketsService &service);

    QCoro::Task<> storeUpdatedMatch(QJsonValue payload);
    QCoro::Task<> publishPlayerLeft(QJsonValue payload);
    QCoro::Task<> joinNewPlayer(QJsonValue payload);
    QCoro::Task<> notifyInvitation(QJsonValue payload);
    QCoro::Task<> startMatch(QJsonValue payload);
    QCoro::Task<> cancelMatch(QJsonValue payload);
    QCoro::Task<> removeFromMatch(QJsonValue payload);

private:
    SocketsService &m_service;
};
