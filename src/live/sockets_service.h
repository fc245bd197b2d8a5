#pragma once

#include "api/live_channel.h"
#include "core/secure_store.h"
#include "live/incoming_message_batch.h"
#include "live/live_event_bus.h"
#include "live/socket_io_client_options.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ChatEventHandlers;
class ConnectionEventHandlers;
class LiveCommandHandlers;
class LiveShellHooks;
class LocalNotificationsService;
class MatchEventHandlers;
class NotificationEventHandlers;
class RepositoryManager;
class SocketIoClient;

// The live event channel of a signed-in client: one Socket.IO connection joined
// to an in-process bus. Screens send named commands with `invoke` and follow
// named events with `on`. Commands that arrive before the handlers of the
// current run are registered (also before the first start) wait in order and
// are flushed once they are; a stop drops them, and so does a start in a
// later session than theirs.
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
        // How long an acknowledged command waits for the service before it
        // counts as failed (a lost connection fails it at once).
        std::chrono::milliseconds acknowledgementLimit{10000};
        // The shell's router, toasts and window; none: a removal from the
        // selected match only updates the cache.
        LiveShellHooks *shell = nullptr;
        // The user name of the loaded profile, none while no profile is
        // loaded; without it the mention test uses the stored user name.
        std::function<std::optional<QString>()> profileUsername;
        // The id of the match selected in the match room, none when none.
        std::function<std::optional<QString>()> selectedMatchId;
        // The signed-in session current now, 0 while none is; none: one
        // session for the channel's whole life.
        std::function<quint64()> currentSession;
    };

    SocketsService();
    explicit SocketsService(Dependencies dependencies, QObject *parent = nullptr);
    ~SocketsService() override;

    // Opens a new connection and makes the channel ready, then sends the
    // commands kept for this session; never fails towards its caller (a
    // failure is logged and leaves the channel stopped).
    QCoro::Task<> run();
    // Runs `run` without waiting for it.
    void start() override;
    // Ends the current run at once: the socket is closed and discarded, a
    // start still reading the secure store gives up. A deliberate stop is no
    // lost connection: "disconnected_socket" is published when it was
    // connected, but no "lastSyncDate" is written. Commands waiting for a
    // start are dropped.
    void stop();
    // `data` is a QVariantMap or an invalid QVariant for none.
    void invoke(const QString &name, const QVariant &data = {});
    std::unique_ptr<LiveEventSubscription> on(const QString &name);

    bool isRunning() const { return m_isRunning; }
    bool isReady() const { return m_isReady; }
    const QString &currentRoom() const { return m_currentRoom; }
    // Whether a person sees the conversation: it is the open room and the
    // window is in view. A conversation open in a hidden, minimised or
    // inactive window is notified as a covered one.
    bool isSeen(const QString &conversation) const;
    // The window came into view: the open room's notifications close, as when
    // a covering page goes.
    void windowCameIntoView();
    const QString &username() const { return m_username; }
    const std::optional<QString> &userId() const { return m_userId; }
    SocketIoClient *socket() const { return m_socket.get(); }
    LiveEventBus &bus() { return m_bus; }
    // The user name that match-chat mentions name: the loaded profile's, else the stored one.
    QString mentionName() const;
    // Whether the content mentions the user name: an at sign at the start or
    // after white space, the exact name, then white space or the end. An
    // empty name is never mentioned.
    static bool mentions(const QString &content, const QString &username);

signals:
    // The service refused the deletion of that notification (its error code),
    // or it could not be sent or its answer did not come ("NETWORK_ERROR"); the
    // cached row stays.
    void notificationDeletionRefused(const QString &notificationId, const QString &code);

private:
    // The incoming events' and the commands' handlers work on the channel's state.
    friend class ChatEventHandlers;
    friend class MatchEventHandlers;
    friend class ConnectionEventHandlers;
    friend class NotificationEventHandlers;
    friend class LiveCommandHandlers;

    // Where a listener's failure goes: the channel's logger, the process's
    // uncaught-error handling, or both.
    enum class Failure { logged, reported, loggedAndReported };
    // Started for each arrival of its event with the event's first argument
    // (undefined when it has none).
    using Listener = std::function<QCoro::Task<>(QJsonValue payload)>;

    void publish(const QString &event, const QVariant &data = {});
    void registerHandler(const QString &name, CommandHandler handler);
    void dispatch(const QString &name, const QVariant &data);
    void markReady();
    quint64 session() const;
    void dropCommandsOfOtherSessions();
    void openSocket(const QString &address, const std::optional<QString> &token);
    void setupSocketListeners();
    void listenToConnection();
    void listen(const QString &event, Failure failure, Listener listener);
    template <typename Handlers>
    void listen(const QString &event, Failure failure, Handlers &handlers,
                QCoro::Task<> (Handlers::*listener)(QJsonValue))
    {
        listen(event, failure, std::bind_front(listener, &handlers));
    }
    void relay(const QString &event);
    // A payload that is neither a map nor none is reported as uncaught; false then.
    static bool isMapOrNone(const QString &event, const QJsonValue &payload);
    static QCoro::Task<> handled(QString event, Failure failure, QCoro::Task<> work);
    QCoro::Task<> connectProcedure(quint64 generation);
    QCoro::Task<> catchUp();
    QCoro::Task<> resendPending(quint64 generation);
    // A message typed here goes out at once only when the connection is up
    // and the resend of this connection has sent the older pending messages;
    // until then it is held, and the resend sends it after them, so that the
    // service, which dates each message as it arrives, gets them in the
    // order they were typed.
    void sendTyped(const QString &id, const QJsonValue &message);
    void emitTyped(const QString &id, const QJsonValue &message);
    void onConnectionLost();
    bool isOwnUser(const QString &userId) const;
    void setupCommandHandlers();
    void closeRoomNotifications(const QString &room);
    RepositoryManager &repositories();
    LocalNotificationsService &notifications();

    SecureStore m_store;
    RepositoryManager *m_repositories;
    LocalNotificationsService *m_notifications;
    SocketIoClientOptions m_connectionTemplate;
    std::chrono::milliseconds m_acknowledgementLimit;
    LiveShellHooks *m_shell;
    std::function<std::optional<QString>()> m_profileUsername;
    std::function<std::optional<QString>()> m_selectedMatchId;
    std::function<quint64()> m_currentSession;
    // Counts starts and stops: work begun for one run gives up once another
    // start or a stop has come.
    quint64 m_generation = 0;
    std::unique_ptr<SocketIoClient> m_socket;
    std::optional<QString> m_userId;
    QString m_username;
    QString m_currentRoom;
    bool m_isRunning = false;
    bool m_isReady = false;
    QHash<QString, CommandHandler> m_handlers;
    struct BufferedCommand {
        QString name;
        QVariant data;
        quint64 session;
    };
    QList<BufferedCommand> m_commandBuffer;
    LiveEventBus m_bus;
    // Declared before the batch: its stores call back into the chat handlers.
    std::unique_ptr<ChatEventHandlers> m_chatEvents;
    std::unique_ptr<MatchEventHandlers> m_matchEvents;
    std::unique_ptr<ConnectionEventHandlers> m_connectionEvents;
    std::unique_ptr<NotificationEventHandlers> m_notificationEvents;
    std::unique_ptr<LiveCommandHandlers> m_commands;
    IncomingMessageBatch m_incoming;
    // Ids of chat messages whose emit waits for the service's acknowledgement.
    QSet<QString> m_sendingIds;
    // How many "chat:new_message" commands of each id are still storing their row.
    QHash<QString, int> m_storingIds;
    // Ids of pending messages whose resend waits for its acknowledgement.
    QSet<QString> m_resendingIds;
    // Ids of chat messages the service acknowledged on this connection; their
    // rows stay pending until its confirmation arrives.
    QSet<QString> m_acknowledgedIds;
    // Messages typed since the connection went down, or before the resend of
    // this connection had sent the pending ones; in typed order.
    QList<std::pair<QString, QJsonValue>> m_heldMessages;
    // The resend of the current connection has sent the pending messages.
    bool m_pendingSent = false;
};
