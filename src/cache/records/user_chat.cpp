/*
 * Builds the JSON form of a chat entry once, with ordered keys, and derives the plain object from
 * it.
 */
#include "cache/records/user_chat.h"

OrderedJsonObject UserChat::toOrderedJson() const
{
    OrderedJsonObject json;
    json.add(QStringLiteral("user"), user.toJson())
        .add(QStringLiteral("unreadCount"), unreadCount)
        .add(QStringLiteral("message"), message.toJson());
    return json;
}

QJsonObject UserChat::toJson() const
{
    return toOrderedJson().toObject();
}
