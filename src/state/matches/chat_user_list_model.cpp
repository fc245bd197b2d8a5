/*
 * Turns user cards into list rows, cutting both names for display.
 */
#include "state/matches/chat_user_list_model.h"

#include "models/shown_text.h"

ChatUserListModel::ChatUserListModel(QObject *parent)
    : RecordListModel({"userId", "name", "thumb", "username"}, parent)
{
}

void ChatUserListModel::setUsers(const QList<ChatUser> &users)
{
    QList<Row> rows;
    rows.reserve(users.size());
    for (const ChatUser &user : users) {
        // Here thumb comes before username, as in the constructor's role names; the two orders
        // must stay equal.
        rows << Row{user.id, ShownText::cut(user.name), user.thumb, ShownText::cut(user.username)};
    }
    setRows(std::move(rows));
}
