/*
 * Binds the live channel's command names to handlers that work directly on the channel's state:
 * its socket, current room, user name and the ids of messages being stored or sent. Simple
 * commands go straight out through one emit helper, while those that touch the cache run as
 * coroutines started from the handler. Such a coroutine can outlast the channel, so a weak pointer
 * is taken before the wait wherever channel state is used after it. Sending a chat message is the
 * most delicate path, because repeats of one id can overlap while their rows are being stored.
 */
#include "live/live_command_handlers.h"

#include "api/live_channel_logger.h"
#include "cache/repository_manager.h"
#include "core/failures.h"
#include "core/logger.h"
#include "live/local_notifications_service.h"
#include "live/socket_io_client.h"
#include "live/sockets_service.h"
#include "models/chat.h"

#include <QPointer>

namespace {

QJsonValue jsonOf(const QVariant &data)
{
    return QJsonValue::fromVariant(data);
}

} // namespace

LiveCommandHandlers::LiveCommandHandlers(SocketsService &service)
    : m_service(service)
{
}

void LiveCommandHandlers::registerAll()
{
    registerChatCommands();
    registerUserCommands();
    registerMatchCommands();
    registerNotificationCommands();
    registerChannelCommands();
    registerRelayedCommands();
}

// Without a socket the event is dropped here, neither queued nor reported; commands that must not
// be lost handle that case themselves.
void LiveCommandHandlers::emitData(const QString &event, const QVariant &data)
{
    if (m_service.m_socket)
        m_service.m_socket->emitEvent(event, SocketIoClient::argumentsOf(jsonOf(data)));
}

// Sends one field instead of the whole map: {"match": "m1"} with the key "match" goes out as "m1".
// When the key is missing the event is still sent, without an argument.
void LiveCommandHandlers::emitValueOf(const QString &event, const QVariant &data, const QString &key)
{
    emitData(event, data.toMap().value(key));
}

// A missing key, or data that is not a map, gives an empty string.
QString LiveCommandHandlers::textOf(const QVariant &data, const QString &key) const
{
    return data.toMap().value(key).toString();
}

// A leave that names a room other than the current one changes nothing: a
// covered page that ends after the page beneath showed again and opened its
// own room leaves that room open. A leave without a room ends any.
void LiveCommandHandlers::leaveRoom(const QVariant &data)
{
    const QString room = textOf(data, QStringLiteral("room"));
    if (room.isEmpty() || room == m_service.m_currentRoom)
        m_service.m_currentRoom.clear();
}

// The handlers capture this object, so it must live as long as they can be called.
void LiveCommandHandlers::registerChatCommands()
{
    m_service.registerHandler(QStringLiteral("chat:new_message"), [this](const QVariant &data) {
        QCoro::connect(sendChatMessage(data), &m_service, [] {});
    });
    m_service.registerHandler(QStringLiteral("chat:init_chat"), [this](const QVariant &data) {
        m_service.m_currentRoom = textOf(data, QStringLiteral("room"));
        // The service receives the room's text alone, not the command's map.
        emitData(QStringLiteral("chat:init_chat"), m_service.m_currentRoom);
        m_service.closeRoomNotifications(m_service.m_currentRoom);
    });
    // Unlike chat:init_chat, this changes the current room without emitting anything to the
    // service.
    m_service.registerHandler(QStringLiteral("chat:join_room"), [this](const QVariant &data) {
        m_service.m_currentRoom = textOf(data, QStringLiteral("room"));
        m_service.closeRoomNotifications(m_service.m_currentRoom);
    });
    m_service.registerHandler(QStringLiteral("chat:leave_room"),
                              [this](const QVariant &data) { leaveRoom(data); });
    m_service.registerHandler(QStringLiteral("chat:disconnect_chat"), [this](const QVariant &data) {
        // The event goes out even when the room named in the data is not the current one and the
        // current room therefore stays set.
        emitData(QStringLiteral("chat:disconnect_chat"), {});
        leaveRoom(data);
    });
    m_service.registerHandler(QStringLiteral("chat:update_recipient_status"), [this](const QVariant &data) {
        // The receipt is sent first and does not depend on the cache: a failed local update is
        // only logged.
        emitData(QStringLiteral("chat:update_recipient_status"), data);
        QCoro::connect(keepRecipientStatus(data), &m_service, [] {});
    });
}

// The reader's own copy takes the status it reported, so that the chat list and
// its unread count stop showing a message the reader has seen, and the message
// sends no second receipt.
QCoro::Task<> LiveCommandHandlers::keepRecipientStatus(QVariant data)
{
    // Taken before the wait, since the channel may be destroyed during it; the catch block logs
    // only if the channel is still there.
    QPointer<SocketsService> self(&m_service);
    try {
        const UpdateRecipientModel update = UpdateRecipientModel::fromJson(jsonOf(data));
        co_await m_service.repositories().chatMessage.updateMessageStatus(update.id, update.status);
    } catch (...) {
        if (self)
            liveChannelLogger().warning(
                QStringLiteral("SocketsService: the receipt was sent but not kept: ") +
                describeError(std::current_exception()));
    }
}

void LiveCommandHandlers::registerUserCommands()
{
    m_service.registerHandler(QStringLiteral("user:update_username"), [this](const QVariant &data) {
        // The name in memory changes at once, while the write to the store finishes later. Nothing
        // is emitted to the service.
        m_service.m_username = textOf(data, QStringLiteral("username"));
        QCoro::connect(m_service.m_store.write(QStringLiteral("username"), m_service.m_username), &m_service,
                       [] {});
    });
    m_service.registerHandler(QStringLiteral("user:update_availability"), [this](const QVariant &data) {
        emitValueOf(QStringLiteral("user:update_availability"), data, QStringLiteral("availability"));
    });
    m_service.registerHandler(QStringLiteral("user:logout"),
                              [this](const QVariant &) { emitData(QStringLiteral("user:logout"), {}); });
    for (const QString &name :
         {QStringLiteral("user:request_connection"), QStringLiteral("user:accept_request"),
          QStringLiteral("user:reject_connection"), QStringLiteral("user:cancel_connection")}) {
        // The name is captured by value because the handler runs long after the loop variable is
        // gone.
        m_service.registerHandler(
            name, [this, name](const QVariant &data) { emitValueOf(name, data, QStringLiteral("user")); });
    }
    m_service.registerHandler(QStringLiteral("user:read_all_notifications"), [this](const QVariant &) {
        QCoro::connect(readAllNotifications(), &m_service, [] {});
    });
}

void LiveCommandHandlers::registerMatchCommands()
{
    for (const QString &name : {QStringLiteral("match:join_to_match"), QStringLiteral("match:leave_match")}) {
        m_service.registerHandler(
            name, [this, name](const QVariant &data) { emitValueOf(name, data, QStringLiteral("match")); });
    }
    // Records the player in the local cache only; no event is emitted for it.
    m_service.registerHandler(QStringLiteral("match:new_player_to_match"), [this](const QVariant &data) {
        QCoro::connect(
            addPlayer(textOf(data, QStringLiteral("match")), textOf(data, QStringLiteral("player"))),
            &m_service, [] {});
    });
}

void LiveCommandHandlers::registerNotificationCommands()
{
    m_service.registerHandler(QStringLiteral("notification:delete"), [this](const QVariant &data) {
        const QVariant id = data.toMap().value(QStringLiteral("id"));
        // Checked before the socket, so a command without an id throws whether or not there is a
        // connection.
        if (!id.isValid() || id.isNull())
            throw ArgumentError(QStringLiteral("notification:delete needs an \"id\""));
        const QString notificationId = id.toString();
        // Without a socket no answer could ever come, so the refusal is signalled at once and the
        // caller is not left waiting.
        if (!m_service.m_socket) {
            emit m_service.notificationDeletionRefused(notificationId, QStringLiteral("NETWORK_ERROR"));
            return;
        }
        QPointer<SocketsService> self(&m_service);
        // The callbacks hold the weak pointer and a copy of the id, not this object, because they
        // may run after the channel is gone. The cached notification is deleted only once the
        // service has answered without an error.
        m_service.m_socket->emitEvent(
            QStringLiteral("notification:delete"), {notificationId},
            [self, notificationId](const QJsonArray &answer) {
                if (!self)
                    return;
                // The service answers a refusal with {"error": code}.
                const QString refusal = answer.first().toObject().value(QStringLiteral("error")).toString();
                // An empty answer, or one whose first element is not an object, yields an empty
                // text here and so counts as success.
                if (!refusal.isEmpty()) {
                    emit self->notificationDeletionRefused(notificationId, refusal);
                    return;
                }
                QCoro::connect(self->repositories().notification.deleteNotification(notificationId),
                               self.data(), [](qint64) {});
            },
            m_service.m_acknowledgementLimit,
            [self, notificationId] {
                // The cached notification is left in place on this path, so the deletion can be
                // asked for again.
                if (self)
                    emit self->notificationDeletionRefused(notificationId, QStringLiteral("NETWORK_ERROR"));
            });
    });
    m_service.registerHandler(
        QStringLiteral("notification:delete_chat_notifications"), [this](const QVariant &data) {
            const QVariant room = data.toMap().value(QStringLiteral("room"));
            // Only a missing or null room is refused; an empty text passes on.
            if (!room.isValid() || room.isNull())
                throw ArgumentError(
                    QStringLiteral("notification:delete_chat_notifications needs a \"room\""));
            m_service.closeRoomNotifications(room.toString());
        });
    m_service.registerHandler(
        QStringLiteral("notification:delete_all_notifications"), [this](const QVariant &) {
            QCoro::connect(m_service.notifications().deleteAllNotifications(), &m_service, [] {});
        });
}

// Stores the message as pending, then sends it (or leaves it to the resend,
// see SocketsService::sendTyped) unless an emit of it already waits for its
// acknowledgement. A command that comes while an earlier one of
// the same id is still storing or waiting is a repeat and only stores: the
// earlier one's acknowledgement may arrive before the repeat's store ends. A
// message the user wrote is never dropped silently: when its row cannot be
// stored it still goes out.
QCoro::Task<> LiveCommandHandlers::sendChatMessage(QVariant data)
{
    QPointer<SocketsService> self(&m_service);
    Logger &logger = liveChannelLogger();
    CreateMessage message;
    try {
        message = CreateMessage::fromJson(jsonOf(data));
    } catch (...) {
        // Data that cannot be parsed ends the command before any id is counted, so there is
        // nothing to undo.
        logger.error(QStringLiteral("SocketsService: chat:new_message has bad data: ") +
                         describeError(std::current_exception()),
                     std::current_exception());
        co_return;
    }
    // Must be read before the count below is raised, or every command would look like a repeat of
    // itself.
    const bool repeat =
        m_service.m_sendingIds.contains(message.id) || m_service.m_storingIds.contains(message.id);
    // A count, not a flag, because stores of one id can overlap. With two commands for "a" it goes
    // 1, 2, 1, 0, and the id is removed only when the last store ends.
    ++m_service.m_storingIds[message.id];
    try {
        // Thrown inside the try so that a missing user id is treated like a failed store: it is
        // logged and the message still goes on to be sent.
        if (!m_service.m_userId)
            throw StateError(QStringLiteral("no signed-in user id"));
        ChatMessageCompanion pending = ChatMessageCompanion::insert(
            message.id, ChatMessageStatus::sent, message.content, message.conversation, *m_service.m_userId,
            Moment::now(), message.type, {}, {}, true);
        co_await m_service.repositories().chatMessage.createOrUpdate(std::move(pending));
    } catch (...) {
        if (self)
            logger.error(QStringLiteral("SocketsService: the pending message %1 could not be stored: %2")
                             .arg(message.id, describeError(std::current_exception())),
                         std::current_exception());
    }
    // Has to come before anything else after the wait, since even lowering the count touches the
    // channel.
    if (!self)
        co_return;
    if (--m_service.m_storingIds[message.id] == 0)
        m_service.m_storingIds.remove(message.id);
    // The sending ids are looked up again because an emit of this message may have begun while its
    // row was being stored. A repeat stops here even if the earlier emit has already been
    // acknowledged, which prevents a second send.
    if (repeat || !m_service.m_socket || m_service.m_sendingIds.contains(message.id))
        co_return;
    // Sends the command's data as it came, not a version rebuilt from the parsed message.
    m_service.sendTyped(message.id, jsonOf(data));
}

QCoro::Task<> LiveCommandHandlers::readAllNotifications()
{
    QPointer<SocketsService> self(&m_service);
    try {
        const qint64 unread = co_await m_service.repositories().notification.unreadNotificationsCount();
        // The event is sent only when the cache counts something unread. The channel is checked
        // first because emitting uses its socket.
        if (self && unread > 0)
            emitData(QStringLiteral("user:read_all_notifications"), {});
    } catch (...) {
        if (self)
            liveChannelLogger().error(describeError(std::current_exception()));
    }
}

// The ids are taken by value so that they stay valid across the wait. Nothing of this object is
// used after it, and a failure ends in the log without reaching the caller.
QCoro::Task<> LiveCommandHandlers::addPlayer(QString matchId, QString playerId)
{
    try {
        co_await m_service.repositories().match.joinUser(matchId, playerId);
    } catch (...) {
        liveChannelLogger().error(QStringLiteral("SocketsService: match:new_player_to_match failed: ") +
                                      describeError(std::current_exception()),
                                  std::current_exception());
    }
}

void LiveCommandHandlers::registerChannelCommands()
{
    m_service.registerHandler(QStringLiteral("is_socket_connected"), [this](const QVariant &) {
        // The answer is published as a separate socket_status event, not returned to the caller;
        // having no socket at all counts as not connected.
        m_service.publish(QStringLiteral("socket_status"),
                          QVariantMap{{QStringLiteral("connected"),
                                       m_service.m_socket && m_service.m_socket->isConnected()}});
    });
    m_service.registerHandler(QStringLiteral("stop"), [this](const QVariant &) { m_service.stop(); });
}

// These call events pass through under their own names with their data whole, and leave the cache
// and the current room alone.
void LiveCommandHandlers::registerRelayedCommands()
{
    for (const QString &name : {QStringLiteral("make_call"), QStringLiteral("answer_call"),
                                QStringLiteral("ice_candidate"), QStringLiteral("join_call_room"),
                                QStringLiteral("leave_call_room"), QStringLiteral("make_room_call"),
                                QStringLiteral("answer_room_call"), QStringLiteral("room_ice_candidate")}) {
        m_service.registerHandler(name, [this, name](const QVariant &data) { emitData(name, data); });
    }
}
