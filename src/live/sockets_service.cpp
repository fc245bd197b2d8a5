#include "live/sockets_service.h"

#include "api/live_channel_logger.h"
#include "cache/records/companion_converters.h"
#include "cache/records/match_converter.h"
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/logger.h"
#include "core/strict_json.h"
#include "core/uncaught_error.h"
#include "live/live_shell_hooks.h"
#include "live/local_notifications_service.h"
#include "live/socket_io_client.h"
#include "models/chat.h"
#include "models/connection.h"
#include "models/match.h"
#include "models/notification.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString lastSyncDateKey = QStringLiteral("lastSyncDate");

QJsonValue jsonOf(const QVariant &data)
{
    return QJsonValue::fromVariant(data);
}

// A payload as the bus carries it: a map, another value, or none.
QVariant variantOf(const QJsonValue &payload)
{
    if (payload.isUndefined() || payload.isNull())
        return {};
    return payload.toVariant();
}

// A received message's map as the bus carries it; the content shares the
// text already read from it instead of being copied once more.
QVariantMap busMapOf(const QJsonObject &payload, const QString &content)
{
    QVariantMap map;
    for (auto it = payload.begin(); it != payload.end(); ++it)
        map.insert(it.key(),
                   it.key() == QLatin1String("content") ? QVariant(content) : it.value().toVariant());
    return map;
}

// The moment stored at the last loss, in UTC; none when nothing is stored.
// A value that is no date is removed, so it cannot block later catch-ups.
QCoro::Task<std::optional<Moment>> storedLastSyncDate(SecureStore store)
{
    const std::optional<QString> text = co_await store.read(lastSyncDateKey);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    const std::optional<Moment> moment = Moment::parse(*text);
    if (!moment) {
        liveChannelLogger().warning(
            QStringLiteral("SocketsService: the stored lastSyncDate is no date; removed."));
        co_await store.remove(lastSyncDateKey);
        co_return std::nullopt;
    }
    co_return moment->toUtc();
}

QCoro::Task<> writeLastSyncDate(SecureStore store, QString value)
{
    try {
        co_await store.write(lastSyncDateKey, value);
    } catch (...) {
        liveChannelLogger().warning(QStringLiteral("SocketsService: lastSyncDate could not be written: ") +
                                    describeError(std::current_exception()));
    }
}

void logAndReport(const QString &message)
{
    const std::exception_ptr error = std::current_exception();
    liveChannelLogger().error(message + describeError(error), error);
    reportUncaught(error);
}

} // namespace

SocketsService::SocketsService()
    : SocketsService(Dependencies{})
{
}

SocketsService::SocketsService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_store(std::move(dependencies.store))
    , m_repositories(dependencies.repositories)
    , m_notifications(dependencies.notifications)
    , m_connectionTemplate(std::move(dependencies.connectionTemplate))
    , m_acknowledgementLimit(dependencies.acknowledgementLimit)
    , m_shell(dependencies.shell)
    , m_profileUsername(std::move(dependencies.profileUsername))
    , m_selectedMatchId(std::move(dependencies.selectedMatchId))
    , m_currentSession(std::move(dependencies.currentSession))
    , m_incoming([this]() -> ChatMessageRepository & { return repositories().chatMessage; })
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
    dropCommandsOfOtherSessions();
    m_handlers.clear();
    m_resendingIds.clear();
    m_acknowledgedIds.clear();
    const quint64 generation = ++m_generation;
    logger.info(QStringLiteral("SocketsService: starting..."));

    QPointer<SocketsService> self(this);
    // A stop (or a newer start) that came during a wait ends this start.
    const auto superseded = [&self, generation] { return !self || self->m_generation != generation; };
    try {
        const SecureStore store = m_store;
        const std::optional<QString> token = co_await store.read(QStringLiteral("token"));
        if (superseded())
            co_return;
        const std::optional<QString> userId = co_await store.read(QStringLiteral("userId"));
        if (superseded())
            co_return;
        const std::optional<QString> username = co_await store.read(QStringLiteral("username"));
        if (superseded())
            co_return;
        m_userId = userId;
        m_username = username.value_or(QString());

        const QString address = Configuration::instance().value(QStringLiteral("SOCKETS_URL"));
        logger.info(QStringLiteral("SocketsService: connecting to ") + address);
        openSocket(address, token);
        setupSocketListeners();
        setupCommandHandlers();
        publish(QStringLiteral("service_started"));
    } catch (...) {
        if (superseded())
            co_return;
        m_isRunning = false;
        // A failed start leaves no connection behind.
        m_socket.reset();
        logger.error(QStringLiteral("SocketsService: failed to start: ") +
                         describeError(std::current_exception()) + QLatin1Char('\n'),
                     std::current_exception());
    }
}

void SocketsService::stop()
{
    ++m_generation;
    if (m_socket) {
        const bool wasConnected = m_socket->isConnected();
        // The loss procedure belongs to connections that break, not to this one.
        QObject::disconnect(m_socket.get(), nullptr, this, nullptr);
        m_socket->disconnectFromServer();
        // Stop may run inside one of the socket's own callbacks.
        m_socket.release()->deleteLater();
        if (wasConnected)
            publish(QStringLiteral("disconnected_socket"));
    }
    m_isRunning = false;
    m_isReady = false;
    m_commandBuffer.clear();
    liveChannelLogger().info(QStringLiteral("SocketsService: stopped."));
}

void SocketsService::invoke(const QString &name, const QVariant &data)
{
    if (m_isReady) {
        dispatch(name, data);
        return;
    }
    liveChannelLogger().info(QStringLiteral("SocketsService: invoke(%1) buffered.").arg(name));
    m_commandBuffer.append({name, data, session()});
}

quint64 SocketsService::session() const
{
    return m_currentSession ? m_currentSession() : 0;
}

// Commands sent during a logout, or in a session that has ended since, belong
// to no one who is signed in now.
void SocketsService::dropCommandsOfOtherSessions()
{
    const quint64 current = session();
    m_commandBuffer.removeIf(
        [current](const BufferedCommand &command) { return command.session != current; });
}

std::unique_ptr<LiveEventSubscription> SocketsService::on(const QString &name)
{
    return m_bus.on(name);
}

void SocketsService::publish(const QString &event, const QVariant &data)
{
    m_bus.publish(event, data);
}

void SocketsService::registerHandler(const QString &name, CommandHandler handler)
{
    m_handlers.insert(name, std::move(handler));
}

void SocketsService::dispatch(const QString &name, const QVariant &data)
{
    const auto handler = m_handlers.constFind(name);
    if (handler == m_handlers.cend()) {
        liveChannelLogger().warning(
            QStringLiteral("SocketsService: no handler for command \"%1\".").arg(name));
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
    for (const BufferedCommand &command : buffered) {
        // One failing command must not cost the rest of the buffer.
        try {
            dispatch(command.name, command.data);
        } catch (...) {
            liveChannelLogger().error(QStringLiteral("SocketsService: buffered command %1 failed: %2")
                                          .arg(command.name, describeError(std::current_exception())),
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
    options.auth =
        QJsonObject{{QStringLiteral("token"), token ? QJsonValue(*token) : QJsonValue(QJsonValue::Null)}};
    options.extraHeaders = {{QByteArrayLiteral("fcm_token"), QByteArray()}};
    m_socket.reset();
    m_socket = std::make_unique<SocketIoClient>(options);
}

QString SocketsService::mentionName() const
{
    if (m_profileUsername) {
        if (const std::optional<QString> loaded = m_profileUsername())
            return *loaded;
    }
    return m_username;
}

bool SocketsService::mentions(const QString &content, const QString &username)
{
    // Without a name the pattern would be a lone at sign and match any "@ ".
    if (username.isEmpty())
        return false;
    const QRegularExpression mention(QStringLiteral("(^|\\s)@") + QRegularExpression::escape(username) +
                                         QStringLiteral("(\\s|$)"),
                                     QRegularExpression::UseUnicodePropertiesOption);
    return mention.match(content).hasMatch();
}

bool SocketsService::isOwnUser(const QString &userId) const
{
    return m_userId && *m_userId == userId;
}

QCoro::Task<> SocketsService::handled(QString event, Failure failure, QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (failure != Failure::reported)
            liveChannelLogger().error(
                QStringLiteral("SocketsService: %1 failed: %2").arg(event, describeError(error)), error);
        if (failure != Failure::logged)
            reportUncaught(error);
    }
}

void SocketsService::listen(const QString &event, Failure failure, Listener listener)
{
    m_socket->on(event, [this, event, failure, listener](const QJsonArray &arguments) {
        const QJsonValue payload =
            arguments.isEmpty() ? QJsonValue(QJsonValue::Undefined) : arguments.first();
        QCoro::connect(handled(event, failure, listener(payload)), this, [] {});
    });
}

void SocketsService::listen(const QString &event, Failure failure,
                            QCoro::Task<> (SocketsService::*listener)(QJsonValue))
{
    listen(event, failure, std::bind_front(listener, this));
}

bool SocketsService::isMapOrNone(const QString &event, const QJsonValue &payload)
{
    if (payload.isObject() || payload.isNull() || payload.isUndefined())
        return true;
    reportUncaught(std::make_exception_ptr(
        TypeError(QStringLiteral("%1 carries a %2, not a map").arg(event, StrictJson::typeName(payload)))));
    return false;
}

void SocketsService::relay(const QString &event)
{
    m_socket->on(event, [this, event](const QJsonArray &arguments) {
        const QJsonValue payload =
            arguments.isEmpty() ? QJsonValue(QJsonValue::Undefined) : arguments.first();
        if (isMapOrNone(event, payload))
            publish(event, variantOf(payload));
    });
}

void SocketsService::setupSocketListeners()
{
    listenToConnection();
    listen(QStringLiteral("chat:message"), Failure::logged, &SocketsService::receiveMessage);
    listen(QStringLiteral("chat:sended_message"), Failure::logged, &SocketsService::confirmSentMessage);
    listen(QStringLiteral("chat:message_recipient_update"), Failure::logged,
           &SocketsService::updateRecipientStatus);
    listen(QStringLiteral("user:update_availability"), Failure::logged, &SocketsService::publishAvailability);
    listen(QStringLiteral("match:updated"), Failure::loggedAndReported, &SocketsService::storeUpdatedMatch);
    listen(QStringLiteral("match:player_left_match"), Failure::logged, &SocketsService::publishPlayerLeft);
    listen(QStringLiteral("match:new_player_to_match"), Failure::logged, &SocketsService::joinNewPlayer);
    listen(QStringLiteral("match:invitation"), Failure::logged, &SocketsService::notifyInvitation);
    listen(QStringLiteral("match:match_ready"), Failure::loggedAndReported, &SocketsService::startMatch);
    listen(QStringLiteral("match:cancelled"), Failure::reported, &SocketsService::cancelMatch);
    listen(QStringLiteral("match:player_removed"), Failure::loggedAndReported,
           &SocketsService::removeFromMatch);
    listen(QStringLiteral("user:new_request_connection"), Failure::logged,
           &SocketsService::receiveConnectionRequest);
    listen(QStringLiteral("user:request_accepted"), Failure::logged,
           &SocketsService::receiveAcceptedConnection);
    listen(QStringLiteral("user:removed_partner"), Failure::logged, &SocketsService::publishRemovedPartner);
    listen(QStringLiteral("user:connection_rejected"), Failure::logged,
           &SocketsService::receiveRejectedConnection);
    relay(QStringLiteral("user:connection_canceled"));
    listen(QStringLiteral("user:read_notification"), Failure::logged, &SocketsService::readNotifications);
    listen(QStringLiteral("notification:deleted"), Failure::logged, &SocketsService::deleteNotification);
    listen(QStringLiteral("notification:standart_notification"), Failure::logged,
           &SocketsService::storeNotification);
    for (const QString &event :
         {QStringLiteral("new_call"), QStringLiteral("call_answered"), QStringLiteral("ice_candidate"),
          QStringLiteral("new_room_call"), QStringLiteral("room_call_answered"),
          QStringLiteral("room_ice_candidate")}) {
        relay(event);
    }
}

void SocketsService::listenToConnection()
{
    SocketIoClient *socket = m_socket.get();
    connect(socket, &SocketIoClient::connected, this, [this] {
        QCoro::connect(handled(QStringLiteral("connect"), Failure::reported, connectProcedure(m_generation)),
                       this, [] {});
    });
    connect(socket, &SocketIoClient::disconnected, this, [this] { onConnectionLost(); });
}

// Publishes the connection, catches up on what the loss made the client miss,
// then sends again every message that is still pending. The catch-up never
// keeps the resend from running.
QCoro::Task<> SocketsService::connectProcedure(quint64 generation)
{
    QPointer<SocketsService> self(this);
    liveChannelLogger().debug(QStringLiteral("SocketsService: connected (id=%1)").arg(m_socket->id()));
    publish(QStringLiteral("connected_socket"));
    co_await catchUp();
    if (self && m_generation == generation)
        co_await resendPending(generation);
}

QCoro::Task<> SocketsService::catchUp()
{
    QPointer<SocketsService> self(this);
    std::optional<Moment> since;
    try {
        since = co_await storedLastSyncDate(m_store);
    } catch (...) {
        logAndReport(QStringLiteral("SocketsService: lastSyncDate could not be read: "));
    }
    if (!self || !since)
        co_return;
    RepositoryManager &registry = repositories();
    try {
        co_await registry.chatMessage.syncFromDate();
    } catch (...) {
        logAndReport(QStringLiteral("SocketsService: the chat catch-up failed: "));
    }
    if (!self)
        co_return;
    try {
        co_await registry.match.syncFromDate(*since);
    } catch (...) {
        logAndReport(QStringLiteral("SocketsService: the match catch-up failed: "));
    }
}

QCoro::Task<> SocketsService::resendPending(quint64 generation)
{
    QPointer<SocketsService> self(this);
    const QList<ChatMessageData> pending = co_await repositories().chatMessage.getAllSentMessages();
    if (!self || m_generation != generation || !m_socket)
        co_return;
    liveChannelLogger().debug(
        QStringLiteral("SocketsService: %1 pending message(s) to resend.").arg(pending.size()));
    for (const ChatMessageData &row : pending) {
        // A message sent while offline has just left from the client's queue
        // and waits for its acknowledgement, or the service has acknowledged
        // it on this connection and its confirmation is on its way: sending
        // it again would double it.
        if (m_resendingIds.contains(row.id) || m_sendingIds.contains(row.id) ||
            m_acknowledgedIds.contains(row.id))
            continue;
        m_resendingIds.insert(row.id);
        const QJsonObject message{{QStringLiteral("id"), row.id},
                                  {QStringLiteral("conversation"), row.conversation},
                                  {QStringLiteral("content"), row.content},
                                  {QStringLiteral("type"), int(row.type)}};
        const QString id = row.id;
        m_socket->emitEvent(QStringLiteral("chat:message"), {message},
                            [self, generation, id](const QJsonArray &) {
                                if (self && self->m_generation == generation) {
                                    self->m_resendingIds.remove(id);
                                    self->m_acknowledgedIds.insert(id);
                                }
                            });
    }
}

void SocketsService::onConnectionLost()
{
    // The client drops the acknowledgements of what it sent on the lost
    // connection, so those messages are no longer in flight: the resend at
    // the next connection takes them.
    m_sendingIds.clear();
    m_acknowledgedIds.clear();
    publish(QStringLiteral("disconnected_socket"));
    QCoro::connect(writeLastSyncDate(m_store, Moment::now().toUtc().toIsoString()), this, [] {});
}

QCoro::Task<> SocketsService::receiveMessage(QJsonValue payload)
{
    // Read before anything is copied or published: a record of the wrong type
    // costs no more than finding that out.
    ChatMessage message = ChatMessage::fromJson(payload);
    publish(QStringLiteral("message"), busMapOf(payload.toObject(), message.content));
    m_incoming.add(std::move(message), [this](const ChatMessage &stored, std::exception_ptr failure) {
        afterStored(stored, failure);
    });
    co_return;
}

void SocketsService::afterStored(const ChatMessage &message, std::exception_ptr failure)
{
    if (failure) {
        liveChannelLogger().error(
            QStringLiteral("SocketsService: chat:message failed: %1").arg(describeError(failure)), failure);
        return;
    }
    if (isOwnUser(message.creator)) {
        closeRoomNotifications(message.conversation);
        return;
    }
    if (m_currentRoom == message.conversation)
        return;
    const bool notify = message.type == ChatMessageType::user ||
                        (message.type == ChatMessageType::match && mentions(message.content, mentionName()));
    if (notify)
        QCoro::connect(notifications().displayRoomMessage(message), this, [] {});
}

QCoro::Task<> SocketsService::confirmSentMessage(QJsonValue payload)
{
    const QJsonObject answer = StrictJson::toObject(payload, QStringLiteral("chat:sended_message"));
    const QJsonObject stored = StrictJson::requireObject(answer, QStringLiteral("message"));
    co_await repositories().chatMessage.messageSended(
        StrictJson::requireString(answer, QStringLiteral("uid")),
        StrictJson::requireString(stored, QStringLiteral("id")),
        StrictJson::requireDate(stored, QStringLiteral("date")));
}

QCoro::Task<> SocketsService::updateRecipientStatus(QJsonValue payload)
{
    const UpdateRecipientModel update = UpdateRecipientModel::fromJson(payload);
    co_await repositories().chatMessage.updateMessageStatus(update.id, update.status);
}

QCoro::Task<> SocketsService::publishAvailability(QJsonValue payload)
{
    publish(QStringLiteral("user:update_availability"),
            QVariantMap{{QStringLiteral("availability"), variantOf(payload)}});
    co_return;
}

QCoro::Task<> SocketsService::storeUpdatedMatch(QJsonValue payload)
{
    co_await repositories().match.createOrUpdateMatch(matchToCompanion(Match::fromJson(payload)));
}

QCoro::Task<> SocketsService::publishPlayerLeft(QJsonValue payload)
{
    publish(QStringLiteral("match:player_left_match"),
            QVariantMap{{QStringLiteral("resp"), variantOf(payload)}});
    co_return;
}

QCoro::Task<> SocketsService::joinNewPlayer(QJsonValue payload)
{
    const QJsonObject joined = StrictJson::toObject(payload, QStringLiteral("match:new_player_to_match"));
    co_await repositories().match.joinUser(StrictJson::requireString(joined, QStringLiteral("match")),
                                           StrictJson::requireString(joined, QStringLiteral("user")));
}

QCoro::Task<> SocketsService::notifyInvitation(QJsonValue payload)
{
    publish(QStringLiteral("match:invitation"), variantOf(payload));
    QCoro::connect(notifications().displayInvitation(Invitation::fromJson(payload)), this, [] {});
    co_return;
}

QCoro::Task<> SocketsService::startMatch(QJsonValue payload)
{
    const MatchReady ready = MatchReady::fromJson(payload);
    QCoro::connect(notifications().displayMatchReady(ready), this, [] {});
    co_await repositories().match.updateMatchStatus(ready.match, MatchStatus::running);
}

QCoro::Task<> SocketsService::cancelMatch(QJsonValue payload)
{
    co_await repositories().match.updateMatchStatus(StrictJson::toString(payload, QStringLiteral("match id")),
                                                    MatchStatus::cancelled);
}

// Only a user who is looking at the match hears of the removal.
QCoro::Task<> SocketsService::removeFromMatch(QJsonValue payload)
{
    QPointer<SocketsService> self(this);
    const QString matchId = StrictJson::toString(payload, QStringLiteral("match id"));
    co_await repositories().match.deleteMatch(matchId);
    if (!self || !m_shell || !m_selectedMatchId || m_selectedMatchId() != matchId)
        co_return;
    m_shell->showErrorToast(QStringLiteral("MATCH.REMOVED_FROM_MATCH"), 3000);
    m_shell->goToLocation(QStringLiteral("/matches"), {});
}

QCoro::Task<> SocketsService::receiveConnectionRequest(QJsonValue payload)
{
    const QString event = QStringLiteral("user:new_request_connection");
    if (!isMapOrNone(event, payload))
        co_return;
    publish(event, variantOf(payload));
    const ConnectionRequest request = ConnectionRequest::fromJson(payload);
    if (!isOwnUser(request.sender))
        QCoro::connect(notifications().requestConnection(request), this, [] {});
}

QCoro::Task<> SocketsService::receiveAcceptedConnection(QJsonValue payload)
{
    publish(QStringLiteral("user:request_accepted"), variantOf(payload));
    const AcceptedConnection connection = AcceptedConnection::fromJson(payload);
    if (isOwnUser(connection.request.sender)) {
        QCoro::connect(notifications().requestAccepted(connection), this, [] {});
        co_return;
    }
    co_await repositories().notification.deleteRequestNotification(connection.request.sender);
}

QCoro::Task<> SocketsService::publishRemovedPartner(QJsonValue)
{
    publish(QStringLiteral("user:removed_partner"));
    co_return;
}

QCoro::Task<> SocketsService::receiveRejectedConnection(QJsonValue payload)
{
    publish(QStringLiteral("user:connection_rejected"), variantOf(payload));
    const ConnectionRequest request = ConnectionRequest::fromJson(payload);
    if (!isOwnUser(request.sender))
        co_await repositories().notification.deleteRequestNotification(request.sender);
}

QCoro::Task<> SocketsService::readNotifications(QJsonValue)
{
    co_await repositories().notification.readAllNotifications();
}

QCoro::Task<> SocketsService::deleteNotification(QJsonValue payload)
{
    co_await repositories().notification.deleteNotification(
        StrictJson::toString(payload, QStringLiteral("notification id")));
}

QCoro::Task<> SocketsService::storeNotification(QJsonValue payload)
{
    co_await repositories().notification.insertNotification(
        toCompanion(NotificationModel::fromJson(payload)));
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

// A leave that names a room other than the current one changes nothing: a
// covered page that ends after the page beneath showed again and opened its
// own room leaves that room open. A leave without a room ends any.
void SocketsService::leaveRoom(const QVariant &data)
{
    const QString room = textOf(data, QStringLiteral("room"));
    if (room.isEmpty() || room == m_currentRoom)
        m_currentRoom.clear();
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
    registerHandler(QStringLiteral("chat:leave_room"), [this](const QVariant &data) { leaveRoom(data); });
    registerHandler(QStringLiteral("chat:disconnect_chat"), [this](const QVariant &data) {
        emitData(QStringLiteral("chat:disconnect_chat"), {});
        leaveRoom(data);
    });
    registerHandler(QStringLiteral("chat:update_recipient_status"), [this](const QVariant &data) {
        emitData(QStringLiteral("chat:update_recipient_status"), data);
        QCoro::connect(keepRecipientStatus(data), this, [] {});
    });
}

// The reader's own copy takes the status it reported, so that the chat list and
// its unread count stop showing a message the reader has seen, and the message
// sends no second receipt.
QCoro::Task<> SocketsService::keepRecipientStatus(QVariant data)
{
    QPointer<SocketsService> self(this);
    try {
        const UpdateRecipientModel update = UpdateRecipientModel::fromJson(jsonOf(data));
        co_await repositories().chatMessage.updateMessageStatus(update.id, update.status);
    } catch (...) {
        if (self)
            liveChannelLogger().warning(
                QStringLiteral("SocketsService: the receipt was sent but not kept: ") +
                describeError(std::current_exception()));
    }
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
    for (const QString &name :
         {QStringLiteral("user:request_connection"), QStringLiteral("user:accept_request"),
          QStringLiteral("user:reject_connection"), QStringLiteral("user:cancel_connection")}) {
        registerHandler(
            name, [this, name](const QVariant &data) { emitValueOf(name, data, QStringLiteral("user")); });
    }
    registerHandler(QStringLiteral("user:read_all_notifications"),
                    [this](const QVariant &) { QCoro::connect(readAllNotifications(), this, [] {}); });
}

void SocketsService::registerMatchCommands()
{
    for (const QString &name : {QStringLiteral("match:join_to_match"), QStringLiteral("match:leave_match")}) {
        registerHandler(
            name, [this, name](const QVariant &data) { emitValueOf(name, data, QStringLiteral("match")); });
    }
    registerHandler(QStringLiteral("match:new_player_to_match"), [this](const QVariant &data) {
        QCoro::connect(
            addPlayer(textOf(data, QStringLiteral("match")), textOf(data, QStringLiteral("player"))), this,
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
        if (!m_socket) {
            emit notificationDeletionRefused(notificationId, QStringLiteral("NETWORK_ERROR"));
            return;
        }
        QPointer<SocketsService> self(this);
        m_socket->emitEvent(
            QStringLiteral("notification:delete"), {notificationId},
            [self, notificationId](const QJsonArray &answer) {
                if (!self)
                    return;
                // The service answers a refusal with {"error": code}.
                const QString refusal = answer.first().toObject().value(QStringLiteral("error")).toString();
                if (!refusal.isEmpty()) {
                    emit self->notificationDeletionRefused(notificationId, refusal);
                    return;
                }
                QCoro::connect(self->repositories().notification.deleteNotification(notificationId),
                               self.data(), [](qint64) {});
            },
            m_acknowledgementLimit,
            [self, notificationId] {
                if (self)
                    emit self->notificationDeletionRefused(notificationId, QStringLiteral("NETWORK_ERROR"));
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
// waits for its acknowledgement. A command that comes while an earlier one of
// the same id is still storing or waiting is a repeat and only stores: the
// earlier one's acknowledgement may arrive before the repeat's store ends. A
// message the user wrote is never dropped silently: when its row cannot be
// stored it still goes out.
QCoro::Task<> SocketsService::sendChatMessage(QVariant data)
{
    QPointer<SocketsService> self(this);
    Logger &logger = liveChannelLogger();
    CreateMessage message;
    try {
        message = CreateMessage::fromJson(jsonOf(data));
    } catch (...) {
        logger.error(QStringLiteral("SocketsService: chat:new_message has bad data: ") +
                         describeError(std::current_exception()),
                     std::current_exception());
        co_return;
    }
    const bool repeat = m_sendingIds.contains(message.id) || m_storingIds.contains(message.id);
    ++m_storingIds[message.id];
    try {
        if (!m_userId)
            throw StateError(QStringLiteral("no signed-in user id"));
        ChatMessageCompanion pending = ChatMessageCompanion::insert(
            message.id, ChatMessageStatus::sent, message.content, message.conversation, *m_userId,
            Moment::now(), message.type, {}, {}, true);
        co_await repositories().chatMessage.createOrUpdate(std::move(pending));
    } catch (...) {
        if (self)
            logger.error(QStringLiteral("SocketsService: the pending message %1 could not be stored: %2")
                             .arg(message.id, describeError(std::current_exception())),
                         std::current_exception());
    }
    if (!self)
        co_return;
    if (--m_storingIds[message.id] == 0)
        m_storingIds.remove(message.id);
    if (repeat || !m_socket || m_sendingIds.contains(message.id))
        co_return;
    m_sendingIds.insert(message.id);
    const QString id = message.id;
    m_socket->emitEvent(QStringLiteral("chat:message"), {jsonOf(data)}, [self, id](const QJsonArray &) {
        if (!self)
            return;
        self->m_sendingIds.remove(id);
        self->m_acknowledgedIds.insert(id);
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
    for (const QString &name : {QStringLiteral("make_call"), QStringLiteral("answer_call"),
                                QStringLiteral("ice_candidate"), QStringLiteral("join_call_room"),
                                QStringLiteral("leave_call_room"), QStringLiteral("make_room_call"),
                                QStringLiteral("answer_room_call"), QStringLiteral("room_ice_candidate")}) {
        registerHandler(name, [this, name](const QVariant &data) { emitData(name, data); });
    }
}
