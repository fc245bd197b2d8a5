#pragma once

#include "api/live_channel.h"
#include "core/secure_store.h"
#include "live/live_event_bus.h"
#include "live/socket_io_client_options.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>

class LocalNotificationsService;
class RepositoryManager;
class SocketIoClient;

// The live event channel of a signed-in client: one Socket.IO connection joined
// to an in-process bus. Screens send named commands with `invoke` and follow
// named events with `on`. Commands that arrive before the handlers of the
// current run are registered wait in order and are flushed once they are.
class SocketsService : public QObject, public LiveChannel {
    Q_OBJECT

public:
    using CommandHandler = std::function<void(const QVariant &data)>;

    struct Dependencies {
        SecureStore store = SecureStore();
        // None: this thread's registry and the process's notification service.
        RepositoryManager *repositories = nullptr;
        LocalNotificationsService *notifications = nullptr;
        // The connection settings that the channel does not fix itself
        // (timings, reconnection bounds); tests shorten them.
        SocketIoClientOptions connectionTemplate;
    };

    SocketsService();
    explicit SocketsService(Dependencies dependencies, QObject *parent = nullptr);
    ~SocketsService() override;

    // Opens a new connection and makes the channel ready; never fails towards
    // its caller (a failure is logged and leaves the channel stopped).
    QCoro::Task<> run();
    // Runs `run` without waiting for it.
    void start() override;
    void stop();
    // `data` is a QVariantMap or an invalid QVariant for none.
    void invoke(const QString &name, const QVariant &data = {});
    std::unique_ptr<LiveEventSubscription> on(const QString &name);

    bool isRunning() const { return m_isRunning; }
    bool isReady() const { return m_isReady; }
    const QString &currentRoom() const { return m_currentRoom; }
    const QString &username() const { return m_username; }
    const std::optional<QString> &userId() const { return m_userId; }
    SocketIoClient *socket() const { return m_socket.get(); }
    LiveEventBus &bus() { return m_bus; }

private:
    void publish(const QString &event, const QVariant &data = {});
    void registerHandler(const QString &name, CommandHandler handler);
    void dispatch(const QString &name, const QVariant &data);
    void markReady();
    void openSocket(const QString &address, const std::optional<QString> &token);
    void setupCommandHandlers();
    void registerRelayedCommands();
    void registerUserCommands();
    void registerChatCommands();
    void registerChannelCommands();
    void registerNotificationCommands();
    void registerMatchCommands();
    QCoro::Task<> sendChatMessage(QVariant data);
    QCoro::Task<> readAllNotifications();
    QCoro::Task<> addPlayer(QString matchId, QString playerId);
    void closeRoomNotifications(const QString &room);
    RepositoryManager &repositories();
    LocalNotificationsService &notifications();
    // Emits `event` with the command's data as its arguments (a map or a text is
    // one argument, a list is spread, none gives no argument).
    void emitData(const QString &event, const QVariant &data);
    void emitValueOf(const QString &event, const QVariant &data, const QString &key);
    QString textOf(const QVariant &data, const QString &key) const;

    SecureStore m_store;
    RepositoryManager *m_repositories;
    LocalNotificationsService *m_notifications;
    SocketIoClientOptions m_connectionTemplate;
    std::unique_ptr<SocketIoClient> m_socket;
    std::optional<QString> m_userId;
    QString m_username;
    QString m_currentRoom;
    bool m_isRunning = false;
    bool m_isReady = false;
    QHash<QString, CommandHandler> m_handlers;
    QList<std::pair<QString, QVariant>> m_commandBuffer;
    LiveEventBus m_bus;
    // Ids of chat messages whose emit waits for the service's acknowledgement.
    QSet<QString> m_sendingIds;
};
