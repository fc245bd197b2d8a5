#include "live/sockets_service.h"

#include "api/live_channel_logger.h"
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/logger.h"
#include "live/local_notifications_service.h"
#include "live/socket_io_client.h"
#include "models/chat.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

QJsonValue jsonOf(const QVariant &data) { return QJsonValue::fromVariant(data); }

} // namespace

SocketsService::SocketsService() : SocketsService(Dependencies{}) {}

SocketsService::SocketsService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_store(std::move(dependencies.store))
    , m_repositories(dependencies.repositories)
    , m_notifications(dependencies.notifications)
    , m_connectionTemplate(std::move(dependencies.connectionTemplate))
{
}

RepositoryManager &SocketsService::repositories()
{
    return m_repositories ? *m_repositories : RepositoryManager::instance();
}

LocalNotificationsService &SocketsService::notifications()
{
    return m_notifications ? *m_notifications : LocalNotificationsService::instance();
}

SocketsService::~SocketsService() = default;

void SocketsService::start()
{
    QCoro::connect(run(), this, [] {});
}

QCoro::Task<> SocketsService::run()
{
    Logger &logger = liveChannelLogger();
    if (m_isRunning) {
        logger.warning(QStringLiteral("SocketsService: already running, skipping."));
        co_return;
    }
    m_isRunning = true;
    m_isReady = false;
    m_commandBuffer.clear();
    m_handlers.clear();
    logger.info(QStringLiteral("SocketsService: starting..."));

    QPointer<SocketsService> self(this);
    try {
        const SecureStore store = m_store;
        const std::optional<QString> token = co_await store.read(QStringLiteral("token"));
        const std::optional<QString> userId = co_await store.read(QStringLiteral("userId"));
        const std::optional<QString> username = co_await store.read(QStringLiteral("username"));
        if (!self)
            co_return;
        m_userId = userId;
        m_username = username.value_or(QString());

        const QString address = Configuration::instance().value(QStringLiteral("SOCKETS_URL"));
        logger.info(QStringLiteral("SocketsService: connecting to ") + address);
        openSocket(address, token);
        setupCommandHandlers();
        publish(QStringLiteral("service_started"));
    } catch (...) {
        if (!self)
            co_return;
        m_isRunning = false;
        // A failed start leaves no connection behind.
        m_socket.reset();
        logger.error(QStringLiteral("SocketsService: failed to start: ") + describeError(std::current_exception()) +
                         QLatin1Char('\n'),
                     std::current_exception());
    }
}

void SocketsService::stop()
{
    if (m_socket)
        m_socket->disconnectFromServer();
    m_socket.reset();
    m_isRunning = false;
    m_isReady = false;
    liveChannelLogger().info(QStringLiteral("SocketsService: stopped."));
}

void SocketsService::invoke(const QString &name, const QVariant &data)
{
    if (m_isReady) {
        dispatch(name, data);
        return;
    }
    liveChannelLogger().info(QStringLiteral("SocketsService: invoke(%1) buffered.").arg(name));
    m_commandBuffer.append({name, data});
}

std::unique_ptr<LiveEventSubscription> SocketsService::on(const QString &name) { return m_bus.on(name); }

void SocketsService::publish(const QString &event, const QVariant &data) { m_bus.publish(event, data); }

void SocketsService::registerHandler(const QString &name, CommandHandler handler)
{
    m_handlers.insert(name, std::move(handler));
}

void SocketsService::dispatch(const QString &name, const QVariant &data)
{
    const auto handler = m_handlers.constFind(name);
    if (handler == m_handlers.cend()) {
        liveChannelLogger().warning(QStringLiteral("SocketsService: no handler for command \"%1\".").arg(name));
        return;
    }
    (*handler)(data);
}

void SocketsService::markReady()
{
    m_isReady = true;
    if (m_commandBuffer.isEmpty())
        return;
    liveChannelLogger().info(
        QStringLiteral("SocketsService: flushing %1 buffered command(s).").arg(m_commandBuffer.size()));
    const auto buffered = std::exchange(m_commandBuffer, {});
    for (const auto &[name, data] : buffered) {
        // One failing command must not cost the rest of the buffer.
        try {
            dispatch(name, data);
        } catch (...) {
            liveChannelLogger().error(QStringLiteral("SocketsService: buffered command %1 failed: %2")
                                          .arg(name, describeError(std::current_exception())),
                                      std::current_exception());
        }
    }
}

void SocketsService::openSocket(const QString &address, const std::optional<QString> &token)
{
    SocketIoClientOptions options = m_connectionTemplate;
    options.url = QUrl(address);
    options.reconnection = true;
    options.autoConnect = true;
    options.auth = QJsonObject{{QStringLiteral("token"), token ? QJsonValue(*token) : QJsonValue(QJsonValue::Null)}};
    options.extraHeaders = {{QByteArrayLiteral("fcm_token"), QByteArray()}};
    m_socket.reset();
    m_socket = std::make_unique<SocketIoClient>(options);
}

void SocketsService::setupCommandHandlers()
{
    m_sendingIds.clear();
    registerChatCommands();
    registerUserCommands();
    registerMatchCommands();
    registerNotificationCommands();
    registerChannelCommands();
    registerRelayedCommands();
    markReady();
}

void SocketsService::emitData(const QString &event, const QVariant &data)
{
    if (m_socket)
        m_socket->emitEvent(event, SocketIoClient::argumentsOf(jsonOf(data)));
}

void SocketsService::emitValueOf(const QString &event, const QVariant &data, const QString &key)
{
    emitData(event, data.toMap().value(key));
}

QString SocketsService::textOf(const QVariant &data, const QString &key) const
{
    return data.toMap().value(key).toString();
}

void SocketsService::closeRoomNotifications(const QString &room)
{
    QCoro::connect(notifications().deleteRoomMessages(room), this, [] {});
}

void SocketsService::registerChatCommands()
{
    registerHandler(QStringLiteral("chat:new_message"),
                    [this](const QVariant &data) { QCoro::connect(sendChatMessage(data), this, [] {}); });
    registerHandler(QStringLiteral("chat:init_chat"), [this](const QVariant &data) {
        m_currentRoom = textOf(data, QStringLiteral("room"));
        emitData(QStringLiteral("chat:init_chat"), m_currentRoom);
        closeRoomNotifications(m_currentRoom);
    });
    registerHandler(QStringLiteral("chat:join_room"), [this](const QVariant &data) {
        m_currentRoom = textOf(data, QStringLiteral("room"));
        closeRoomNotifications(m_currentRoom);
    });
    registerHandler(QStringLiteral("chat:leave_room"), [this](const QVariant &) { m_currentRoom.clear(); });
    registerHandler(QStringLiteral("chat:disconnect_chat"), [this](const QVariant &) {
        emitData(QStringLiteral("chat:disconnect_chat"), {});
        m_currentRoom.clear();
    });
    registerHandler(QStringLiteral("chat:update_recipient_status"),
                    [this](const QVariant &data) { emitData(QStringLiteral("chat:update_recipient_status"), data); });
}

void SocketsService::registerUserCommands()
{
    registerHandler(QStringLiteral("user:update_username"), [this](const QVariant &data) {
        m_username = textOf(data, QStringLiteral("username"));
        QCoro::connect(m_store.write(QStringLiteral("username"), m_username), this, [] {});
    });
    registerHandler(QStringLiteral("user:update_availability"), [this](const QVariant &data) {
        emitValueOf(QStringLiteral("user:update_availability"), data, QStringLiteral("availability"));
    });
    registerHandler(QStringLiteral("user:logout"),
                    [this](const QVariant &) { emitData(QStringLiteral("user:logout"), {}); });
    for (const QString &name : {QStringLiteral("user:request_connection"), QStringLiteral("user:accept_request"),
                               QStringLiteral("user:reject_connection"), QStringLiteral("user:cancel_connection")}) {
        registerHandler(name, [this, name](const QVariant &data) { emitValueOf(name, data, QStringLiteral("user")); });
    }
    registerHandler(QStringLiteral("user:read_all_notifications"),
                    [this](const QVariant &) { QCoro::connect(readAllNotifications(), this, [] {}); });
}

void SocketsService::registerMatchCommands()
{
    for (const QString &name : {QStringLiteral("match:join_to_match"), QStringLiteral("match:leave_match")}) {
        registerHandler(name, [this, name](const QVariant &data) { emitValueOf(name, data, QStringLiteral("match")); });
    }
    registerHandler(QStringLiteral("match:new_player_to_match"), [this](const QVariant &data) {
        QCoro::connect(addPlayer(textOf(data, QStringLiteral("match")), textOf(data, QStringLiteral("player"))), this,
                       [] {});
    });
}

void SocketsService::registerNotificationCommands()
{
    registerHandler(QStringLiteral("notification:delete"), [this](const QVariant &data) {
        const QVariant id = data.toMap().value(QStringLiteral("id"));
        if (!id.isValid() || id.isNull())
            throw ArgumentError(QStringLiteral("notification:delete needs an \"id\""));
        const QString notificationId = id.toString();
        if (!m_socket)
            return;
        QPointer<SocketsService> self(this);
        m_socket->emitEvent(QStringLiteral("notification:delete"), {notificationId},
                            [self, notificationId](const QJsonArray &) {
                                if (self)
                                    QCoro::connect(self->repositories().notification.deleteNotification(notificationId),
                                                   self.data(), [](qint64) {});
                            });
    });
    registerHandler(QStringLiteral("notification:delete_chat_notifications"), [this](const QVariant &data) {
        const QVariant room = data.toMap().value(QStringLiteral("room"));
        if (!room.isValid() || room.isNull())
            throw ArgumentError(QStringLiteral("notification:delete_chat_notifications needs a \"room\""));
        closeRoomNotifications(room.toString());
    });
    registerHandler(QStringLiteral("notification:delete_all_notifications"), [this](const QVariant &) {
        QCoro::connect(notifications().deleteAllNotifications(), this, [] {});
    });
}

// Stores the message as pending, then sends it unless an emit of it already
// waits for its acknowledgement. A message the user wrote is never dropped
// silently: when its row cannot be stored it still goes out.
QCoro::Task<> SocketsService::sendChatMessage(QVariant data)
{
    QPointer<SocketsService> self(this);
    Logger &logger = liveChannelLogger();
    CreateMessage message;
    try {
        message = CreateMessage::fromJson(jsonOf(data));
    } catch (...) {
        logger.error(QStringLiteral("SocketsService: chat:new_message has bad data: ") + describeError(std::current_exception()),
                     std::current_exception());
        co_return;
    }
    try {
        if (!m_userId)
            throw StateError(QStringLiteral("no signed-in user id"));
        ChatMessageCompanion pending = ChatMessageCompanion::insert(message.id, ChatMessageStatus::sent,
                                                                    message.content, message.conversation, *m_userId,
                                                                    Moment::now(), message.type, {}, {}, true);
        co_await repositories().chatMessage.createOrUpdate(std::move(pending));
    } catch (...) {
        if (self)
            logger.error(QStringLiteral("SocketsService: the pending message %1 could not be stored: %2")
                             .arg(message.id, describeError(std::current_exception())),
                         std::current_exception());
    }
    if (!self || !m_socket || m_sendingIds.contains(message.id))
        co_return;
    m_sendingIds.insert(message.id);
    const QString id = message.id;
    m_socket->emitEvent(QStringLiteral("chat:message"), {jsonOf(data)}, [self, id](const QJsonArray &) {
        if (self)
            self->m_sendingIds.remove(id);
    });
}

QCoro::Task<> SocketsService::readAllNotifications()
{
    QPointer<SocketsService> self(this);
    try {
        const qint64 unread = co_await repositories().notification.unreadNotificationsCount();
        if (self && unread > 0)
            emitData(QStringLiteral("user:read_all_notifications"), {});
    } catch (...) {
        if (self)
            liveChannelLogger().error(describeError(std::current_exception()));
    }
}

QCoro::Task<> SocketsService::addPlayer(QString matchId, QString playerId)
{
    try {
        co_await repositories().match.joinUser(matchId, playerId);
    } catch (...) {
        liveChannelLogger().error(QStringLiteral("SocketsService: match:new_player_to_match failed: ") +
                                      describeError(std::current_exception()),
                                  std::current_exception());
    }
}

void SocketsService::registerChannelCommands()
{
    registerHandler(QStringLiteral("is_socket_connected"), [this](const QVariant &) {
        publish(QStringLiteral("socket_status"),
                QVariantMap{{QStringLiteral("connected"), m_socket && m_socket->isConnected()}});
    });
    registerHandler(QStringLiteral("stop"), [this](const QVariant &) { stop(); });
}

void SocketsService::registerRelayedCommands()
{
    for (const QString &name :
         {QStringLiteral("make_call"), QStringLiteral("answer_call"), QStringLiteral("ice_candidate"),
          QStringLiteral("join_call_room"), QStringLiteral("leave_call_room"), QStringLiteral("make_room_call"),
          QStringLiteral("answer_room_call"), QStringLiteral("room_ice_candidate")}) {
        registerHandler(name, [this, name](const QVariant &data) { emitData(name, data); });
    }
}
