/*
 * Turns typed calls into a command name plus a data map and hands both to one callable, the sink
 * given at construction. The public methods end in send, either directly or through toUser and
 * toRoom, which wrap a single id under the key "user" or "room". The sink is the only state, and
 * nothing is checked, queued or answered here, so the sink sees the commands in the order of the
 * calls.
 */
#include "live/live_commands.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

LiveCommands::LiveCommands(Sink sink)
    : m_sink(std::move(sink))
{
}

void LiveCommands::sendMessage(const QString &conversation, const QString &content, int type,
                               const QString &id) const
{
    send(u"chat:new_message"_s,
         QVariantMap{
             {u"id"_s, id}, {u"conversation"_s, conversation}, {u"content"_s, content}, {u"type"_s, type}});
}

void LiveCommands::initChat(const QString &room) const
{
    toRoom(u"chat:init_chat"_s, room);
}

void LiveCommands::joinRoom(const QString &room) const
{
    toRoom(u"chat:join_room"_s, room);
}

void LiveCommands::leaveRoom(const QString &room) const
{
    toRoom(u"chat:leave_room"_s, room);
}

void LiveCommands::disconnectChat(const QString &room) const
{
    toRoom(u"chat:disconnect_chat"_s, room);
}

void LiveCommands::updateRecipientStatus(const QString &messageId, ChatMessageStatus status) const
{
    // The status travels as the enumerator's number, so renumbering ChatMessageStatus changes what
    // is sent.
    send(u"chat:update_recipient_status"_s,
         QVariantMap{{u"id"_s, messageId}, {u"status"_s, static_cast<int>(status)}});
}

void LiveCommands::markRead(const QString &messageId) const
{
    updateRecipientStatus(messageId, ChatMessageStatus::read);
}

void LiveCommands::requestConnection(const QString &user) const
{
    toUser(u"user:request_connection"_s, user);
}

void LiveCommands::cancelConnection(const QString &user) const
{
    toUser(u"user:cancel_connection"_s, user);
}

void LiveCommands::acceptConnection(const QString &user) const
{
    // The name ends in accept_request, not accept_connection as the sibling commands would
    // suggest.
    toUser(u"user:accept_request"_s, user);
}

void LiveCommands::rejectConnection(const QString &user) const
{
    toUser(u"user:reject_connection"_s, user);
}

void LiveCommands::readAllNotifications() const
{
    // With no data argument, the sink receives an invalid QVariant rather than an empty map.
    send(u"user:read_all_notifications"_s);
}

void LiveCommands::deleteNotification(const QString &notificationId) const
{
    send(u"notification:delete"_s, QVariantMap{{u"id"_s, notificationId}});
}

void LiveCommands::send(const QString &name, const QVariant &data) const
{
    // The constructor accepts an empty sink, but calling one throws std::bad_function_call here.
    m_sink(name, data);
}

void LiveCommands::toUser(const QString &name, const QString &user) const
{
    send(name, QVariantMap{{u"user"_s, user}});
}

void LiveCommands::toRoom(const QString &name, const QString &room) const
{
    send(name, QVariantMap{{u"room"_s, room}});
}
