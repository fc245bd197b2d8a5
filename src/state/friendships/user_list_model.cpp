/*
 * Turns cached users into list rows, cutting both names for display.
 */
#include "state/friendships/user_list_model.h"

#include "models/shown_text.h"

UserListModel::UserListModel(QObject *parent)
    : RecordListModel({"userId", "name", "username", "thumb", "image"}, parent)
{
}

void UserListModel::setUsers(const QList<UserData> &users)
{
    QList<Row> rows;
    rows.reserve(users.size());
    for (const UserData &user : users) {
        // The values must stand in the order of the constructor's role names, which is also the
        // order of Roles.
        rows << Row{user.id, ShownText::cut(user.name), ShownText::cut(user.username), user.thumb,
                    user.image};
    }
    setRows(std::move(rows));
}
