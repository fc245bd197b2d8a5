#pragma once

#include "models/user.h"
#include "state/record_list_model.h"

// One row per user card (search results, invited players).
class ChatUserListModel : public RecordListModel {
    Q_OBJECT

public:
    enum Roles {
        // The user's service id.
        IdRole = Qt::UserRole + 1,
        NameRole,
        // Avatar address.
        ThumbRole,
        UsernameRole,
    };
    Q_ENUM(Roles)

    explicit ChatUserListModel(QObject *parent = nullptr);

    void setUsers(const QList<ChatUser> &users);
};
