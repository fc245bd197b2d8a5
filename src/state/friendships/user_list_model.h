#pragma once

#include "cache/records/user_data.h"
#include "state/record_list_model.h"

// One row per cached user row.
class UserListModel : public RecordListModel {
    Q_OBJECT

public:
    enum Roles {
        // The user's service id.
        IdRole = Qt::UserRole + 1,
        NameRole,
        UsernameRole,
        // Avatar address.
        ThumbRole,
        // Picture address.
        ImageRole,
    };
    Q_ENUM(Roles)

    explicit UserListModel(QObject *parent = nullptr);

    void setUsers(const QList<UserData> &users);
};
