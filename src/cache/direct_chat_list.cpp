#include "cache/direct_chat_list.h"

#include "api/messages_service.h"
#include "cache/chat_message_order.h"
#include "cache/chat_message_repository.h"
#include "cache/sql/storage_rules.h"
#include "cache/user_chats_follower.h"
#include "models/enumerations.h"

#include <algorithm>
#include <vector>

namespace {

const QString latestDateKey = QStringLiteral("latest_date");

} // namespace

DirectChatList::DirectChatList(ChatMessageRepository &messages, AppDatabase &database, Logger &logger,
                               ConversationRepository &conversations, UserRepository &users,
                               FriendshipRepository &friendships)
    : m_messages(messages)
    , m_database(&database)
    , m_logger(logger)
    , m_conversations(conversations)
    , m_users(users)
    , m_friendships(friendships)
{
}

QCoro::Task<QList<UserChat>> DirectChatList::loadUsersChats(bool refresh, qint64 skip)
{
    if (refresh)
        co_await refreshUsersChats(skip);
    // One row per conversation is read, never the whole history.
    QueryResult latestDates = co_await m_database->select(latestDatesQuery());
    const QList<ChatMessageData> newest = co_await newestOfEachChat(std::move(latestDates));

    // Every entry is built at the same time; the answer keeps the order above.
    std::vector<QCoro::Task<UserChat>> building;
    building.reserve(newest.size());
    for (const ChatMessageData &message : newest)
        building.push_back(userChatOf(message));
    QList<UserChat> chats;
    for (QCoro::Task<UserChat> &entry : building)
        chats << co_await entry;
    co_return chats;
}

QCoro::Task<> DirectChatList::refreshUsersChats(qint64 skip)
{
    const MessagesService service;
    const QList<UserChatModel> entries = co_await service.getUsersChats(skip);
    QStringList friendships;
    QList<ChatMessage> newestMessages;
    for (const UserChatModel &entry : entries) {
        friendships << entry.message.conversation;
        newestMessages << entry.message;
    }
    co_await m_friendships.getFriendshipsByIds(friendships);
    co_await m_messages.createOrUpdateMultiple(companionsOf(newestMessages));
    // The service counts the unread messages of each chat; the conversation
    // row keeps that count for the chat list.
    for (const UserChatModel &entry : entries) {
        ConversationCompanion unread;
        unread.id = entry.message.conversation;
        unread.unreadCount = entry.unreadCount;
        co_await m_conversations.createOrUpdate(unread);
    }
}

SelectQuery DirectChatList::latestDatesQuery() const
{
    const ChatMessageTable &messages = m_database->chatMessage();
    const Column &conversation = messages.column(QStringLiteral("conversation"));
    SelectQuery query(messages);
    query.addColumn(conversation)
        .addAggregate(SelectQuery::Aggregate::max, messages.column(QStringLiteral("full_date")),
                      latestDateKey)
        .where(messages.column(QStringLiteral("type")).equals(StorageRules::stored(ChatMessageType::user)))
        .groupBy(conversation);
    return query;
}

LiveList<UserChat> *DirectChatList::watchUserChats(QObject *parent)
{
    auto *list = new LiveList<UserChat>(parent);
    new UserChatsFollower(list, m_database->watch(latestDatesQuery()), [this](QueryResult latestDates) {
        return userChatsOfLatest(std::move(latestDates));
    });
    return list;
}

QCoro::Task<QList<ChatMessageData>> DirectChatList::newestOfEachChat(QueryResult latestDates)
{
    const ChatMessageTable &messages = m_database->chatMessage();
    const QString conversationKey = messages.column(QStringLiteral("conversation")).resultKey();
    QList<std::pair<qint64, ChatMessageData>> dated;
    for (const SqlRow &group : latestDates.rows()) {
        SelectQuery query(messages);
        query.where(messages.column(QStringLiteral("conversation")).equals(group.value(conversationKey)))
            .readPrefix(messages.column(QStringLiteral("content")),
                        ChatMessageRepository::listedContentLength);
        newestFirst(query, messages).limit(1);
        for (const ChatMessageData &row : messages.mapRows(co_await m_database->select(query)))
            dated.append({group.value(latestDateKey).toLongLong(), row});
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<ChatMessageData> newest;
    for (const auto &[fullDate, row] : std::as_const(dated))
        newest << row;
    co_return newest;
}

QCoro::Task<QList<UserChat>> DirectChatList::userChatsOfLatest(QueryResult latestDates)
{
    const QList<ChatMessageData> newest = co_await newestOfEachChat(std::move(latestDates));
    QList<UserChat> chats;
    for (const ChatMessageData &message : newest) {
        try {
            chats << co_await userChatOf(message);
        } catch (...) {
            m_logger.handle(std::current_exception());
        }
    }
    co_return chats;
}

QCoro::Task<UserChat> DirectChatList::userChatOf(ChatMessageData message)
{
    const FriendshipData friendship = co_await m_friendships.getFriendshipById(message.conversation);
    const UserData user = co_await m_users.getUserById(friendship.user);
    const std::optional<ConversationData> state = co_await m_conversations.get(message.conversation);
    co_return UserChat{user, state ? state->unreadCount : 0, message};
}
