#pragma once

#include "cache/records/chat_message_data.h"
#include "cache/records/user_data.h"
#include "models/ordered_json_object.h"

#include <QJsonObject>

// One entry of the direct-chat list: the other user, the conversation's
// unread count and its newest message.
struct UserChat {
    UserData user;
    qint64 unreadCount = 0;
    ChatMessageData message;

    // "user", "unreadCount" and "message" in this order, the rows in their JSON forms.
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
};
