#include "state/matches/chat_user_list_model.h"

ChatUserListModel::ChatUserListModel(QObject *parent)
    : RecordListModel({"userId", "name", "thumb", "username"}, parent)
{
}

void ChatUserListModel::setUsers(const QList<ChatUser> &users)
{
    QList<Row> rows;
    rows.reserve(users.size());
    for (const ChatUser &user : users) {
        rows << Row{user.id, user.name, user.thumb, user.username};
    }
    setRows(std::move(rows));
}
