/*
 * Converts chat records to and from JSON. Each static fromJson checks that the value is an object
 * and then fills a local record key by key, so a failed read hands back no half-filled record.
 * Writing starts in toOrderedJson, from which toJson and chatMessageToJson derive their output, so
 * a changed key needs one edit for reading and one for writing. The records differ on bad
 * enumeration values: ChatMessage falls back to the first value, while CreateMessage and
 * UpdateRecipientModel refuse them.
 */
#include "models/chat.h"

#include "core/failures.h"
#include "models/record_json.h"

using namespace Qt::StringLiterals;
using namespace StrictJson;

ChatMessage ChatMessage::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"ChatMessage"_s);
    ChatMessage message;
    message.id = requireString(o, u"id"_s);
    // The fallback leaves no trace in the record: a status of 9 reads as sent and is written again
    // as 0.
    message.status = RecordJson::positionOrFirst<ChatMessageStatus>(o, u"status"_s);
    message.content = requireString(o, u"content"_s);
    message.type = RecordJson::positionOrFirst<ChatMessageType>(o, u"type"_s);
    message.conversation = requireString(o, u"conversation"_s);
    message.creator = requireString(o, u"creator"_s);
    message.date = requireDate(o, u"date"_s);
    message.updatedAt = optionalDate(o, u"updatedAt"_s);
    return message;
}

OrderedJsonObject ChatMessage::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"id"_s, id)
        .add(u"status"_s, RecordJson::position(status))
        .add(u"content"_s, content)
        .add(u"type"_s, RecordJson::position(type))
        .add(u"conversation"_s, conversation)
        .add(u"creator"_s, creator)
        .add(u"date"_s, RecordJson::date(date))
        .add(u"updatedAt"_s, RecordJson::dateOrNull(updatedAt));
}

QJsonObject ChatMessage::toJson() const
{
    // QJsonObject keeps its keys sorted by name, so the record's order is lost here; use
    // toOrderedJson or chatMessageToJson where order matters.
    return toOrderedJson().toObject();
}

QByteArray chatMessageToJson(const ChatMessage &message)
{
    return message.toOrderedJson().toJsonText();
}

ChatMessage chatMessageFromJson(const QByteArray &text)
{
    return RecordJson::fromJsonText<ChatMessage>(text);
}

ChatMessageType ChatMessageTypeExtension::fromInt(qint64 value)
{
    // The lookup is empty outside 0 to 2, so 2 gives match, while 3 or -1 ends in the throw below.
    const auto type = EnumInfo::atPosition<ChatMessageType>(value);
    if (!type)
        throw ArgumentError(u"Invalid ChatMessageType integer value: "_s + QString::number(value));
    return *type;
}

CreateMessage CreateMessage::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"CreateMessage"_s);
    CreateMessage message;
    message.id = requireString(o, u"id"_s);
    message.conversation = requireString(o, u"conversation"_s);
    message.content = requireString(o, u"content"_s);
    // Stricter than ChatMessage::fromJson: a type of 3 fails here but would read as user there.
    message.type = ChatMessageTypeExtension::fromInt(requireInt(o, u"type"_s));
    return message;
}

OrderedJsonObject CreateMessage::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"id"_s, id)
        .add(u"conversation"_s, conversation)
        .add(u"content"_s, content)
        .add(u"type"_s, RecordJson::position(type));
}

QJsonObject CreateMessage::toJson() const
{
    return toOrderedJson().toObject();
}

UpdateRecipientModel UpdateRecipientModel::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"UpdateRecipientModel"_s);
    UpdateRecipientModel receipt;
    receipt.id = requireString(o, u"id"_s);
    receipt.status = RecordJson::requirePosition<ChatMessageStatus>(o, u"status"_s);
    return receipt;
}

OrderedJsonObject UpdateRecipientModel::toOrderedJson() const
{
    return OrderedJsonObject().add(u"id"_s, id).add(u"status"_s, RecordJson::position(status));
}

QJsonObject UpdateRecipientModel::toJson() const
{
    return toOrderedJson().toObject();
}

UserChatModel UserChatModel::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"UserChatModel"_s);
    UserChatModel chat;
    chat.id = requireString(o, u"_id"_s);
    chat.unreadCount = requireInt(o, u"unreadCount"_s);
    // The nested message gets the full ChatMessage read, so a message without its date fails the
    // whole entry.
    chat.message = ChatMessage::fromJson(requireObject(o, u"message"_s));
    return chat;
}

OrderedJsonObject UserChatModel::toOrderedJson() const
{
    // Nesting the message's ordered form, not its toJson, keeps the inner keys in record order
    // too.
    return OrderedJsonObject()
        .add(u"_id"_s, id)
        .add(u"unreadCount"_s, unreadCount)
        .add(u"message"_s, message.toOrderedJson());
}

QJsonObject UserChatModel::toJson() const
{
    return toOrderedJson().toObject();
}
