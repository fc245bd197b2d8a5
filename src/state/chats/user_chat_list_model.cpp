/*
 * Converts direct chats into model rows, one per chat in the given order, and replaces the rows
 * through setRows().
 */
#include "state/chats/user_chat_list_model.h"

#include "models/shown_text.h"
#include "state/chats/chats_state.h"

UserChatListModel::UserChatListModel(QObject *parent)
    : RecordListModel({"conversationId", "user", "unreadCount", "message", "waitsForReply"}, parent)
{
}

void UserChatListModel::setChats(const QList<UserChat> &chats)
{
    QList<Row> rows;
    rows.reserve(chats.size());
    for (const UserChat &chat : chats) {
        // The values must match the order of the constructor's names. The last one uses the same
        // rule as the unread count in ChatsState.
        rows << Row{chat.message.conversation, ShownText::userFields(chat.user.toJson().toVariantMap()),
                    chat.unreadCount, chat.message.toJson().toVariantMap(), ChatsState::waitsForReply(chat)};
    }
    setRows(std::move(rows));
}
