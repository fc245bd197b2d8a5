#pragma once

#include "models/enumerations.h"

#include <QString>
#include <QVariant>

#include <functional>

// The commands this client sends to the live channel, one typed function each.
// Each puts the channel's command name and its data map on the sink, which is
// the channel's `invoke` in the running client; the command table of
// SocketsService is the receiving side of the same names.
class LiveCommands {
public:
    // A bus command: name and data (a QVariantMap, or an invalid QVariant for none).
    using Sink = std::function<void(const QString &name, const QVariant &data)>;

    explicit LiveCommands(Sink sink);

    // "chat:new_message": stores the pending row, then emits it. `id` is the
    // sender's new version-4 UUID; `type` is the ChatMessageType position.
    void sendMessage(const QString &conversation, const QString &content, int type, const QString &id) const;
    // "chat:init_chat": the match room opens its conversation on the service.
    void initChat(const QString &room) const;
    // "chat:join_room": the conversation on screen, without telling the service.
    void joinRoom(const QString &room) const;
    // "chat:leave_room": no conversation is on screen any more.
    void leaveRoom(const QString &room) const;
    // "chat:disconnect_chat": the match room leaves its conversation on the service.
    void disconnectChat(const QString &room) const;
    // "chat:update_recipient_status" for one received message.
    void updateRecipientStatus(const QString &messageId, ChatMessageStatus status) const;
    // The receipt of a received message that showed: its status becomes read.
    void markRead(const QString &messageId) const;
    // "user:request_connection", "user:cancel_connection",
    // "user:accept_request" and "user:reject_connection" towards that user.
    void requestConnection(const QString &user) const;
    void cancelConnection(const QString &user) const;
    void acceptConnection(const QString &user) const;
    void rejectConnection(const QString &user) const;
    // "user:read_all_notifications": the service marks the in-app notifications read.
    void readAllNotifications() const;
    // "notification:delete": the service deletes it, then the cached row goes.
    void deleteNotification(const QString &notificationId) const;

private:
    void send(const QString &name, const QVariant &data = {}) const;
    void toUser(const QString &name, const QString &user) const;
    void toRoom(const QString &name, const QString &room) const;

    Sink m_sink;
};
