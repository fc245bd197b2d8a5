#pragma once

#include "api/messages_service.h"
#include "cache/app_database.h"
#include "cache/conversation_repository.h"
#include "cache/direct_chat_list.h"
#include "cache/friendship_repository.h"
#include "cache/records/chat_message_companion.h"
#include "cache/records/chat_message_data.h"
#include "cache/records/chat_message_with_user.h"
#include "cache/records/user_chat.h"
#include "cache/repository_clock.h"
#include "cache/sql/live_list.h"
#include "cache/user_repository.h"
#include "core/logger.h"
#include "core/secure_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The only writer of the "chat_message" table. Messages are stored after
// their authors' rows; a message typed on this client is stored pending under
// its client-made id until the service confirms it; history is paged
// backwards 50 at a time from the cache and then from the service; the
// catch-up after a lost connection fetches what was missed. It also serves
// the direct-chat list. It must outlive its calls, its catch-up passes and
// the live lists it made.
class ChatMessageRepository {
public:
    static constexpr qint64 pageSize = 50;
    // Where a page continues, in the order of the messages: their full date,
    // then their tie rank (the service's order among messages of one full
    // date), then the row id for rows written without either.
    struct PageKey {
        qint64 fullDate = 0;
        qint64 tieRank = 0;
        qint64 rowId = 0;
    };
    // How a write ranks the messages it stores among those of the same full
    // date: a page of older history below every stored one, in the page's
    // order; anything newer (the live channel, the catch-up, the chat list,
    // a message typed here) above every stored one, oldest first.
    enum class Ranking { older, newer };
    // How many characters of a message's content the lists read (the room's
    // live list and the chat list): more than a bubble or a preview shows, so
    // that they can tell a message longer than they show; the whole text is
    // read by id when a person asks for it.
    static constexpr qint64 listedContentLength = 1001;
    // A catch-up answer of this many messages may have more behind it.
    static constexpr qint64 catchUpPageSize = 50;

    explicit ChatMessageRepository(AppDatabase &database, RepositoryClock clock = {});

    // Makes sure of the author's row (the record must carry `creator`; an old
    // cached row will do while the service cannot refresh it), then upserts
    // the record: the pending row of a message typed here, or a message of the
    // service.
    QCoro::Task<qint64> createOrUpdate(ChatMessageCompanion record);
    // The same for a burst of the live channel: each distinct author's row is
    // made sure of once, then every record is written in one transaction (one
    // table-change notice for the burst).
    QCoro::Task<> createOrUpdateBurst(QList<ChatMessageCompanion> records);
    // Fetches the missing authors in one request, then writes every record in
    // one transaction.
    QCoro::Task<> createOrUpdateMultiple(QList<ChatMessageCompanion> records);
    QCoro::Task<qint64> updateMessageStatus(QString id, ChatMessageStatus status);
    // The service confirmed a pending message: in one transaction, the
    // pending row takes the server's id and date (status sent, no longer
    // pending), or is deleted when the service's copy is already stored under
    // the server's id. Answers the number of rows changed or deleted.
    QCoro::Task<qint64> messageSended(QString temporaryId, QString serverId, Moment serverDate);
    // Every pending message that still has the status sent, oldest first, in
    // the order the conversations show them: the order they were typed in.
    QCoro::Task<QList<ChatMessageData>> getAllSentMessages();
    // The catch-up: asks the service for the messages after the newest
    // confirmed message. A full answer of 50 that moved the newest stored date
    // forward starts a further pass without waiting for it; otherwise the
    // catch-up ends and empties "lastSyncDate". A failure leaves it set.
    QCoro::Task<> syncFromDate();
    // Up to 50 cached messages of the conversation older than the cursor
    // message, newest first; a short page of a conversation that is not yet
    // fully loaded is followed by the service's older page (appended, not
    // merged), and an empty service page marks the conversation fully loaded.
    QCoro::Task<QList<ChatMessageData>> getMessagesInRoom(QString conversation, std::optional<QString> cursor,
                                                          ChatMessageType type);
    // The conversation's messages with their authors, newest first by their
    // full dates and then by the service's order, at most `limit`; messages
    // whose author's row is not cached are left out.
    LiveList<ChatMessageWithUser> *watchMessagesInRoom(QString conversation, qint64 limit,
                                                       QObject *parent = nullptr);
    QCoro::Task<qint64> deleteMessages();
    // The whole content of the cached message with that id; none when it is not cached.
    QCoro::Task<std::optional<QString>> wholeContent(QString id);

    // Every cached direct chat with its newest message, newest first. With
    // `refresh` the service's chat list from `skip` on is stored first: its
    // friendships, its messages and each chat's unread count.
    QCoro::Task<QList<UserChat>> getUsersChats(bool refresh, qint64 skip);
    // The same list, built again at every change of "chat_message"; a chat
    // whose friendship or user cannot be read is logged and left out.
    LiveList<UserChat> *watchUserChats(QObject *parent = nullptr);

    // A conversation's cached page: at most 50 messages that come after
    // `before` (the newest without it), newest first.
    SelectQuery roomPageQuery(const QString &conversation, const std::optional<PageKey> &before) const;
    // The same page before the cached message with that id, whose key the
    // statement reads itself; none when that message is not cached.
    SelectQuery roomPageBeforeQuery(const QString &conversation, const QString &cursorId) const;
    // The newest message the service confirmed.
    SelectQuery newestConfirmedQuery() const;

private:
    QCoro::Task<qint64> storeOne(ChatMessageCompanion record);
    QCoro::Task<> storeMany(QList<ChatMessageCompanion> records, Ranking ranking);
    QCoro::Task<> storeBurst(QList<ChatMessageCompanion> records);
    // Each record's upsert followed by the statement that gives its row the
    // full date and, when it has none yet, its tie rank.
    QList<SqlStatement> rankedWrites(QList<ChatMessageCompanion> records, Ranking ranking) const;
    QCoro::Task<qint64> confirmSent(QString temporaryId, QString serverId, Moment serverDate);
    QCoro::Task<QList<ChatMessageData>> sentMessages();
    QCoro::Task<> catchUpPass();
    QCoro::Task<> furtherCatchUpPass();
    QCoro::Task<std::optional<Moment>> newestConfirmedDate();
    QCoro::Task<QList<ChatMessageData>> fetchOlderPage(QString conversation, std::optional<QString> cursor,
                                                       ChatMessageType type);
    QCoro::Task<std::optional<ChatMessageData>> cachedMessage(QString id);
    SelectQuery pageKeyQuery(const QString &id) const;
    std::optional<PageKey> pageKeyIn(const QueryResult &result) const;
    // The page before the cursor and the cursor's key, in one request to the
    // database worker; the newest page when the cursor is not cached.
    QCoro::Task<QList<ChatMessageData>> cachedPageBefore(QString conversation, QString cursor);

    AppDatabase *m_database;
    RepositoryClock m_clock;
    MessagesService m_service;
    SecureStore m_store;
    Logger m_logger;
    ConversationRepository m_conversations;
    UserRepository m_users;
    FriendshipRepository m_friendships;
    DirectChatList m_directChats;
};
