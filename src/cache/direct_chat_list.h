#pragma once

#include "cache/app_database.h"
#include "cache/conversation_repository.h"
#include "cache/friendship_repository.h"
#include "cache/records/chat_message_data.h"
#include "cache/records/user_chat.h"
#include "cache/sql/live_list.h"
#include "cache/user_repository.h"
#include "core/logger.h"

#include <QCoroTask>
#include <QList>

class ChatMessageRepository;

// The direct-chat list of the chat message repository, which owns it: each
// direct conversation's newest message with its partner and unread count.
class DirectChatList {
public:
    DirectChatList(ChatMessageRepository &messages, AppDatabase &database, Logger &logger,
                   ConversationRepository &conversations, UserRepository &users,
                   FriendshipRepository &friendships);

    QCoro::Task<QList<UserChat>> loadUsersChats(bool refresh, qint64 skip);
    LiveList<UserChat> *watchUserChats(QObject *parent);

private:
    QCoro::Task<> refreshUsersChats(qint64 skip);
    // The newest full date of each direct conversation.
    SelectQuery latestDatesQuery() const;
    QCoro::Task<QList<ChatMessageData>> newestOfEachChat(QueryResult latestDates);
    QCoro::Task<QList<UserChat>> userChatsOfLatest(QueryResult latestDates);
    QCoro::Task<UserChat> userChatOf(ChatMessageData message);

    ChatMessageRepository &m_messages;
    AppDatabase *m_database;
    Logger &m_logger;
    ConversationRepository &m_conversations;
    UserRepository &m_users;
    FriendshipRepository &m_friendships;
};
