#pragma once

#include "core/moment.h"
#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// A chat message as the service sends it (REST replies, "chat:message" and the
// payload of a chat-message desktop notification).
struct ChatMessage {
    QString id;
    // Any value but a known position, a missing key included, gives sent.
    ChatMessageStatus status = ChatMessageStatus::sent;
    QString content;
    // Any value but a known position, a missing key included, gives user.
    ChatMessageType type = ChatMessageType::user;
    // The friendship id of a direct chat or the match id of a match chat.
    QString conversation;
    // The author's user id.
    QString creator;
    // Kept as sent: UTC for a text with a zone, local otherwise, so writing
    // the message again gives back the same text form.
    Moment date;
    std::optional<Moment> updatedAt;

    static ChatMessage fromJson(const QJsonValue &value);
    // "updatedAt" is null when none.
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const ChatMessage &) const = default;
};

// The JSON text of ChatMessage::toJson, keys in the record's order.
QByteArray chatMessageToJson(const ChatMessage &message);
// Decodes a JSON text that must hold an object and reads a ChatMessage from it.
ChatMessage chatMessageFromJson(const QByteArray &text);

namespace ChatMessageTypeExtension {
// 0 user, 1 group, 2 match; any other integer fails with an ArgumentError.
ChatMessageType fromInt(qint64 value);
} // namespace ChatMessageTypeExtension

// A message typed on this client, with a client-made id, as the chat inputs
// hand it to the live channel's "chat:new_message".
struct CreateMessage {
    // A random version-4 UUID.
    QString id;
    QString conversation;
    QString content;
    ChatMessageType type = ChatMessageType::user;

    // "type" is a required integer read by ChatMessageTypeExtension::fromInt.
    static CreateMessage fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const CreateMessage &) const = default;
};

// A delivery or read receipt of one message, received and sent alike.
struct UpdateRecipientModel {
    // The message id.
    QString id;
    // A required position; one outside the order fails the read.
    ChatMessageStatus status = ChatMessageStatus::sent;

    static UpdateRecipientModel fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const UpdateRecipientModel &) const = default;
};

// One entry of the service's list of direct chats.
struct UserChatModel {
    QString id;
    qint64 unreadCount = 0;
    // A message of the chat; its conversation (the friendship id) names the chat.
    ChatMessage message;

    static UserChatModel fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const UserChatModel &) const = default;
};
