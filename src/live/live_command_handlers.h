#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>

class SocketsService;

// The named commands of the live channel: most are sent on to the service,
// some also write the cache or change the channel's current room. The channel
// owns it; its tasks check that the channel still exists after each wait.
class LiveCommandHandlers {
public:
    explicit LiveCommandHandlers(SocketsService &service);

    void registerAll();

private:
    void registerRelayedCommands();
    void registerUserCommands();
    void registerChatCommands();
    void registerChannelCommands();
    void registerNotificationCommands();
    void registerMatchCommands();
    QCoro::Task<> sendChatMessage(QVariant data);
    QCoro::Task<> keepRecipientStatus(QVariant data);
    QCoro::Task<> readAllNotifications();
    QCoro::Task<> addPlayer(QString matchId, QString playerId);
    void leaveRoom(const QVariant &data);
    // Emits `event` with the command's data as its arguments (a map or a text is
    // one argument, a list is spread, none gives no argument).
    void emitData(const QString &event, const QVariant &data);
    void emitValueOf(const QString &event, const QVariant &data, const QString &key);
    QString textOf(const QVariant &data, const QString &key) const;

    SocketsService &m_service;
};
