#pragma once

#include "cache/records/user_chat.h"
#include "state/record_list_model.h"

// One row per direct chat.
class UserChatListModel : public RecordListModel {
    Q_OBJECT

public:
    enum Roles {
        // The conversation's id (the friendship's id).
        IdRole = Qt::UserRole + 1,
        // The other user's row as a map ("id", "name", "username", "thumb", ...).
        UserRole,
        UnreadCountRole,
        // The newest message's row as a map ("id", "content", "creator", "status", ...).
        MessageRole,
        // The chat waits for the signed-in user's reply.
        WaitsForReplyRole,
    };
    Q_ENUM(Roles)

    explicit UserChatListModel(QObject *parent = nullptr);

    void setChats(const QList<UserChat> &chats);
};
