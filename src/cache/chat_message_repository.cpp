/*
 * Stores chat messages, keeps each conversation in a fixed order and serves its pages from the
 * cache, turning to the service when the cache runs short. The order is full date, then tie rank,
 * then row id: writes set the first two, and page queries compare all three. Service messages pass
 * through rankedWrites(), whose upserts and rank updates must run in sequence in one batch, after
 * their authors were looked up. A message typed here stays pending until confirmSent() renames it
 * or drops it in favour of the service's copy.
 */
#include "cache/chat_message_repository.h"

#include "cache/app_database_manager.h"
#include "cache/cache_log.h"
#include "cache/chat_message_order.h"
#include "cache/records/companion_converters.h"
#include "cache/repository_support.h"
#include "cache/sql/storage_rules.h"
#include "cache/sql/table_statements.h"
#include "models/enumerations.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// A service message as the row it becomes when first stored.
ChatMessageData rowOf(const ChatMessage &message)
{
    // The values are positional, so a field added or moved in ChatMessageData has to be matched
    // here; two swapped strings would still compile.
    return ChatMessageData{message.id,      message.status, message.content,   message.conversation,
                           message.creator, message.date,   message.updatedAt, std::nullopt,
                           message.type,    false};
}

// The order in which a write ranks its records: a page of older history
// newest first, anything newer oldest first, by the service's full dates
// whatever order it answered in; records of one full date keep the order
// they came in, which is the service's.
void sortForRanking(QList<ChatMessageCompanion> &records, ChatMessageRepository::Ranking ranking)
{
    const bool older = ranking == ChatMessageRepository::Ranking::older;
    // The sort has to be stable, or records of one full date would lose the order they came in.
    std::stable_sort(records.begin(), records.end(),
                     [older](const ChatMessageCompanion &a, const ChatMessageCompanion &b) {
                         // Undated records go before dated ones in both directions and count as
                         // equal to each other. The test also keeps value() from being called on
                         // an absent date.
                         if (!a.date.present() || !b.date.present())
                             return !a.date.present() && b.date.present();
                         return older ? a.date.value().isAfter(b.date.value())
                                      : a.date.value().isBefore(b.date.value());
                     });
}

// The next tie rank among the conversation's messages of the full date that
// `fullDate` gives (a bound parameter or a column): below every rank there
// for an older page, above for anything newer. 0 is no rank: a row written
// without one holds it.
QString nextTieRank(ChatMessageRepository::Ranking ranking, const QString &fullDate = QStringLiteral("?"))
{
    // The one-argument MIN and MAX run over the rows, the two-argument min and max clamp against
    // 0, so 0 is never handed out. With ranks 1 and 2 stored, an older record gets min(1, 0) - 1 =
    // -1 and a newer one max(2, 0) + 1 = 3. With no rows, IFNULL gives 0 and the results are -1
    // and 1.
    const QString bound = ranking == ChatMessageRepository::Ranking::older
                              ? QStringLiteral("min(IFNULL(MIN(\"ranked\".\"tie_rank\"), 0), 0) - 1")
                              : QStringLiteral("max(IFNULL(MAX(\"ranked\".\"tie_rank\"), 0), 0) + 1");
    // The alias separates the rows being searched from the row being updated, whose conversation
    // is reached through the plain table name.
    return QStringLiteral("(SELECT ") + bound +
           QStringLiteral(" FROM \"chat_message\" AS \"ranked\" WHERE \"ranked\".\"conversation\" = "
                          "\"chat_message\".\"conversation\" AND \"ranked\".\"full_date\" = ") +
           fullDate + QLatin1Char(')');
}

// Gives the stored row of the record its full date and, when it has no tie
// rank yet, the next one; a row keeps its rank when the service sends it again.
SqlStatement rankStatement(const ChatMessageCompanion &record, ChatMessageRepository::Ranking ranking)
{
    // An undated record leaves the stored full date alone and is ranked among the messages that
    // share it.
    const bool dated = record.date.present();
    const QVariant fullDate = dated ? QVariant(record.date.value().microsecondsSinceEpoch()) : QVariant();
    // SQLite evaluates every right-hand side of an UPDATE against the old row. The rank of a dated
    // record is therefore sought by the bound new date; the column would still give the previous
    // one.
    QString sql =
        QStringLiteral("UPDATE \"chat_message\" SET \"tie_rank\" = CASE WHEN \"tie_rank\" <> 0 "
                       "THEN \"tie_rank\" ELSE ") +
        nextTieRank(ranking, dated ? QStringLiteral("?") : QStringLiteral("\"chat_message\".\"full_date\"")) +
        QStringLiteral(" END");
    QVariantList arguments;
    if (dated) {
        sql += QStringLiteral(", \"full_date\" = ?");
        // Bound twice, in the order of the text: first for the search inside the rank expression,
        // then for the full_date assignment. The id of the WHERE clause follows.
        arguments << fullDate << fullDate;
    }
    sql += QStringLiteral(" WHERE \"id\" = ?");
    arguments << StorageRules::stored(record.id.value());
    return SqlStatement{sql, arguments};
}

// The messages' order, oldest to newest, as a row value of the table's columns.
QString orderKeyOf(const ChatMessageTable &messages)
{
    // The same three columns as newestFirst(), in the same order; if the two differed, pages would
    // skip or repeat messages. Row values compare from left to right: (100, 2, 7) is below (100,
    // 3, 1), because the ranks decide before the row ids are looked at.
    return messages.column(QStringLiteral("full_date")).qualifiedName() + QStringLiteral(", ") +
           messages.column(QStringLiteral("tie_rank")).qualifiedName() + QStringLiteral(", ") +
           messages.rowId().qualifiedName();
}

// The confirmation of a pending message as two guarded statements for one
// transaction: the choice between deleting the temporary row (the service's
// copy is already stored under the server's id) and renaming it is made
// against the rows as they are when the write runs, whatever else wrote in
// between.
QList<SqlStatement> confirmationStatements(const QString &temporaryId, const QString &serverId,
                                           const Moment &serverDate)
{
    // Takes the server's id and then the temporary id. The second test keeps the temporary row
    // from counting as its own server copy when both ids are equal; the message is then updated in
    // place rather than deleted.
    const QString serverCopyStored =
        QStringLiteral("EXISTS (SELECT 1 FROM \"chat_message\" WHERE \"id\" = ? AND \"id\" <> ?)");
    const SqlStatement dropTemporary{QStringLiteral("DELETE FROM \"chat_message\" WHERE \"id\" = ? AND ") +
                                         serverCopyStored,
                                     {temporaryId, serverId, temporaryId}};
    // The message moves to the service's full date, newest there.
    const qint64 fullDate = serverDate.microsecondsSinceEpoch();
    // The arguments follow the text: four assigned values, the full date for the rank search, the
    // full date to store, the temporary id, and the two ids of the guard.
    const SqlStatement renameTemporary{
        QStringLiteral(
            "UPDATE \"chat_message\" SET \"id\" = ?, \"status\" = ?, \"date\" = ?, \"pending\" = ?, "
            "\"tie_rank\" = ") +
            nextTieRank(ChatMessageRepository::Ranking::newer) +
            QStringLiteral(", \"full_date\" = ? WHERE \"id\" = ? AND NOT ") + serverCopyStored,
        {serverId, StorageRules::stored(ChatMessageStatus::sent), StorageRules::stored(serverDate),
         StorageRules::stored(false), fullDate, fullDate, temporaryId, serverId, temporaryId}};
    // At most one of the two acts. With a server copy stored, the first deletes the temporary row
    // and the second finds nothing to rename; without one, the first does nothing and the second
    // renames. When no temporary row exists, neither changes anything.
    return {dropTemporary, renameTemporary};
}

// Upserts are announced as inserts even where they overwrite a stored row.
TableUpdates messagesInserted()
{
    return {TableUpdate{QStringLiteral("chat_message"), UpdateKind::insert}};
}

// Both kinds are named because only the running write decides whether the row is deleted or
// renamed.
TableUpdates confirmationUpdates()
{
    return {TableUpdate{QStringLiteral("chat_message"), UpdateKind::deletion},
            TableUpdate{QStringLiteral("chat_message"), UpdateKind::update}};
}

} // namespace

// Members are built in the order of their declaration, so m_directChats has to be declared after
// the logger and the three repositories it is given. It also receives this object before
// construction is finished and must not call into it from its own constructor.
ChatMessageRepository::ChatMessageRepository(AppDatabase &database, RepositoryClock clock)
    : m_database(&database)
    , m_clock(clock)
    , m_logger(cacheLog(), QStringLiteral("ChatMessageRepository"))
    , m_conversations(database)
    , m_users(database, clock)
    , m_friendships(database, FriendshipService(), clock)
    , m_directChats(*this, database, m_logger, m_conversations, m_users, m_friendships)
{
}

QCoro::Task<qint64> ChatMessageRepository::createOrUpdate(ChatMessageCompanion record)
{
    try {
        // The co_await has to stand inside the try block: a task handed on without it would fail
        // later, outside the catch. The other logging wrappers here rely on the same form.
        co_return co_await storeOne(record);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<qint64> ChatMessageRepository::storeOne(ChatMessageCompanion record)
{
    if (!record.creator.present())
        throw ArgumentError(QStringLiteral("A chat message to store needs its creator"));
    // The author is looked up before the write, so a failed lookup stores nothing. Watched rooms
    // join each message to its author's row, and a message without one would not appear there.
    co_await m_users.getUserById(record.creator.value());
    // One record gives two statements, the upsert and its rank update.
    QList<SqlStatement> statements = rankedWrites(QList<ChatMessageCompanion>{record}, Ranking::newer);
    const WriteResult result =
        co_await m_database->connection()->batch(std::move(statements), messagesInserted());
    co_return result.lastInsertRowId;
}

QCoro::Task<> ChatMessageRepository::createOrUpdateBurst(QList<ChatMessageCompanion> records)
{
    try {
        co_await storeBurst(std::move(records));
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

// Checks every record for its creator before the first lookup, so one incomplete record stops the
// burst before anything is requested or written. Authors are then looked up one after another,
// each once, and an empty burst ends without a write.
QCoro::Task<> ChatMessageRepository::storeBurst(QList<ChatMessageCompanion> records)
{
    QStringList creators;
    for (const ChatMessageCompanion &record : std::as_const(records)) {
        if (!record.creator.present())
            throw ArgumentError(QStringLiteral("A chat message to store needs its creator"));
        creators << record.creator.value();
    }
    creators.removeDuplicates();
    for (const QString &creator : std::as_const(creators))
        co_await m_users.getUserById(creator);
    QList<SqlStatement> statements = rankedWrites(std::move(records), Ranking::newer);
    if (!statements.isEmpty())
        co_await m_database->connection()->batch(std::move(statements), messagesInserted());
}

QCoro::Task<> ChatMessageRepository::createOrUpdateMultiple(QList<ChatMessageCompanion> records)
{
    try {
        co_await storeMany(records, Ranking::newer);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

// Every record must already have its creator, whose value is read directly. Authors are fetched in
// one call. The caller picks the ranking: newer for the catch-up, older for a page of history.
QCoro::Task<> ChatMessageRepository::storeMany(QList<ChatMessageCompanion> records, Ranking ranking)
{
    QStringList creators;
    for (const ChatMessageCompanion &record : std::as_const(records))
        creators << record.creator.value();
    // A burst from one friend names him once.
    creators.removeDuplicates();
    co_await m_users.getUsersByIds(creators);
    QList<SqlStatement> statements = rankedWrites(std::move(records), ranking);
    if (statements.isEmpty())
        co_return;
    // One batch for all records, so a failure cannot leave some rows stored without their rank.
    co_await m_database->connection()->batch(std::move(statements), messagesInserted());
}

// Builds the statements without running them, so a record that fails its check throws before any
// of the list is written. Works on its own copy of the records, since it sorts them.
QList<SqlStatement> ChatMessageRepository::rankedWrites(QList<ChatMessageCompanion> records,
                                                        Ranking ranking) const
{
    const ChatMessageTable &table = m_database->chatMessage();
    // Sorting comes first because each rank update sees the ranks given by those before it. Three
    // new records of one full date, with none stored, get 1, 2, 3 when newer; an older page,
    // sorted newest first, gets -1, -2, -3.
    sortForRanking(records, ranking);
    QList<SqlStatement> statements;
    for (const ChatMessageCompanion &record : std::as_const(records)) {
        table.validateIntegrity(record, true).throwIfInvalid(record.toString());
        // A page answered before a receipt must not take back the status the
        // receipt gave the stored copy.
        statements << TableStatements::upsert(table, record.toColumns(), {QStringLiteral("status")})
                   << rankStatement(record, ranking);
    }
    return statements;
}

// Relies on the numeric order of ChatMessageStatus: a later stage must have the larger value. With
// 2 stored and 1 arriving, 2 < 1 is false and no row changes. The answer is 0 for an outdated or
// repeated receipt and for an unknown id alike.
QCoro::Task<qint64> ChatMessageRepository::updateMessageStatus(QString id, ChatMessageStatus status)
{
    try {
        // Only the status is set, so the update touches no other column.
        ChatMessageCompanion record;
        record.status = status;
        // Receipts may arrive out of order; a message's status only moves forward.
        const ChatMessageTable &messages = m_database->chatMessage();
        const Column &stored = messages.column(QStringLiteral("status"));
        // A null status counts as behind; it needs its own test because a comparison with NULL is
        // never true in SQL.
        const QList<SqlExpression> behind{stored.isNull(),
                                          stored.isSmallerThan(StorageRules::stored(status))};
        const QList<SqlExpression> matching{messages.column(QStringLiteral("id")).equals(id),
                                            SqlExpression::anyOf(behind)};
        co_return co_await m_database->update(messages, record, SqlExpression::allOf(matching));
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<qint64> ChatMessageRepository::messageSended(QString temporaryId, QString serverId,
                                                         Moment serverDate)
{
    try {
        co_return co_await confirmSent(temporaryId, serverId, serverDate);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<qint64> ChatMessageRepository::confirmSent(QString temporaryId, QString serverId,
                                                       Moment serverDate)
{
    // This lookup serves the log line only. The choice between dropping and renaming is left to
    // the guarded statements, since another write may come between the lookup and the batch.
    if (serverId != temporaryId && (co_await cachedMessage(serverId)))
        m_logger.debug(QStringLiteral("Message with server ID ") + serverId +
                       QStringLiteral(" already exists, deleting temporary ") + temporaryId);
    const WriteResult result = co_await m_database->connection()->batch(
        confirmationStatements(temporaryId, serverId, serverDate), confirmationUpdates());
    co_return result.changes;
}

QCoro::Task<QList<ChatMessageData>> ChatMessageRepository::getAllSentMessages()
{
    try {
        co_return co_await sentMessages();
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

// Lists the messages still waiting for confirmation, oldest first. The status alone would not find
// them: a confirmed message also has the status sent, and only the pending flag tells the two
// apart.
QCoro::Task<QList<ChatMessageData>> ChatMessageRepository::sentMessages()
{
    const ChatMessageTable &messages = m_database->chatMessage();
    SelectQuery query(messages);
    query
        .where(
            messages.column(QStringLiteral("status")).equals(StorageRules::stored(ChatMessageStatus::sent)))
        .where(messages.column(QStringLiteral("pending")).equals(StorageRules::stored(true)))
        .orderBy(messages.column(QStringLiteral("full_date")), SelectQuery::Order::ascending)
        .orderBy(messages.column(QStringLiteral("tie_rank")), SelectQuery::Order::ascending)
        .orderBy(messages.rowId(), SelectQuery::Order::ascending);
    co_return messages.mapRows(co_await m_database->select(query));
}

QCoro::Task<> ChatMessageRepository::syncFromDate()
{
    try {
        co_await catchUpPass();
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

// Asks the service for what came after the newest confirmed message and stores it, pass by pass.
// With no confirmed message there is no starting point, so it returns without a request.
QCoro::Task<> ChatMessageRepository::catchUpPass()
{
    const std::optional<Moment> newest = co_await newestConfirmedDate();
    if (!newest)
        co_return;
    const QList<ChatMessage> missed = co_await m_service.syncFromDate(newest->toUtc());
    if (!missed.isEmpty())
        co_await createOrUpdateMultiple(companionsOf(missed));
    // A full page suggests that more is waiting; a shorter one ends the catch-up.
    if (missed.size() == catchUpPageSize) {
        // A further pass asks again from the newest stored message; one that
        // would ask from the same moment again would get the same answer.
        const std::optional<Moment> reached = co_await newestConfirmedDate();
        // Having asked from 10:00 and stored up to 10:05, the next pass asks from 10:05. If the
        // newest is still 10:00, the passes stop here instead of repeating without end.
        if (reached && reached->isAfter(*newest)) {
            // Not awaited: syncFromDate() completes after the first pass while the further ones
            // run on by themselves.
            furtherCatchUpPass();
            co_return;
        }
    }
    // Reached only by a pass that starts no further one.
    co_await m_store.write(QStringLiteral("lastSyncDate"), QString());
}

// Nobody awaits this task, so an exception is logged here and goes no further; rethrown, it would
// reach no caller.
QCoro::Task<> ChatMessageRepository::furtherCatchUpPass()
{
    try {
        co_await catchUpPass();
    } catch (...) {
        m_logger.handle(std::current_exception());
    }
}

QCoro::Task<std::optional<Moment>> ChatMessageRepository::newestConfirmedDate()
{
    // A pending row carries the local clock's time, not the service's, so
    // only confirmed messages tell how far the cache has caught up.
    const QList<ChatMessageData> rows =
        m_database->chatMessage().mapRows(co_await m_database->select(newestConfirmedQuery()));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().date;
}

// Filters on pending and sorts by date, matching the index over (pending, date), so the newest row
// can be found without sorting the table.
SelectQuery ChatMessageRepository::newestConfirmedQuery() const
{
    const ChatMessageTable &messages = m_database->chatMessage();
    SelectQuery query(messages);
    query.where(messages.column(QStringLiteral("pending")).equals(StorageRules::stored(false)))
        .orderBy(messages.column(QStringLiteral("date")), SelectQuery::Order::descending)
        .limit(1);
    return query;
}

// Without a key this is the conversation's newest page. With one, the strict comparison leaves out
// the key's own message, so a following page does not repeat it.
SelectQuery ChatMessageRepository::roomPageQuery(const QString &conversation,
                                                 const std::optional<PageKey> &before) const
{
    const ChatMessageTable &messages = m_database->chatMessage();
    SelectQuery query(messages);
    query.where(messages.column(QStringLiteral("conversation")).equals(conversation));
    if (before)
        query.where(SqlExpression(QLatin1Char('(') + orderKeyOf(messages) + QStringLiteral(") < (?, ?, ?)"),
                                  {before->fullDate, before->tieRank, before->rowId}));
    newestFirst(query, messages).limit(pageSize);
    return query;
}

// Finds the cursor's place inside the query itself. For a cursor at (500, 2, 8), the row (500, 1,
// 9) belongs to the page because its rank is lower, despite the larger row id. An unknown cursor
// makes the sub-select NULL, the comparison is then never true and the page comes back empty, just
// as it does at the start of the history.
SelectQuery ChatMessageRepository::roomPageBeforeQuery(const QString &conversation,
                                                       const QString &cursorId) const
{
    const ChatMessageTable &messages = m_database->chatMessage();
    const QString key = orderKeyOf(messages);
    // Inside the sub-select the table's names mean its own row: the cursor's.
    const SqlExpression beforeCursor(
        QStringLiteral("(%1) < (SELECT %1 FROM %2 WHERE %3 = ?)")
            .arg(key, messages.fromClause(), messages.column(QStringLiteral("id")).qualifiedName()),
        {cursorId});
    SelectQuery query(messages);
    query.where(messages.column(QStringLiteral("conversation")).equals(conversation)).where(beforeCursor);
    newestFirst(query, messages).limit(pageSize);
    return query;
}

// Reads only the three order columns; pageKeyIn() looks them up by these names.
SelectQuery ChatMessageRepository::pageKeyQuery(const QString &id) const
{
    const ChatMessageTable &messages = m_database->chatMessage();
    SelectQuery query(messages);
    query.addColumn(messages.column(QStringLiteral("full_date")))
        .addColumn(messages.column(QStringLiteral("tie_rank")))
        .addColumn(messages.rowId())
        .where(messages.column(QStringLiteral("id")).equals(id))
        .limit(1);
    return query;
}

// No row means that the cursor's message is not stored, which an empty page alone could not tell.
std::optional<ChatMessageRepository::PageKey>
ChatMessageRepository::pageKeyIn(const QueryResult &result) const
{
    if (result.isEmpty())
        return std::nullopt;
    const ResultRow row(result, 0, m_database->chatMessage().aliasedName());
    return PageKey{StorageRules::readInteger(row, "full_date"), StorageRules::readInteger(row, "tie_rank"),
                   StorageRules::readInteger(row, "rowid")};
}

QCoro::Task<QList<ChatMessageData>> ChatMessageRepository::cachedPageBefore(QString conversation,
                                                                            QString cursor)
{
    const ChatMessageTable &messages = m_database->chatMessage();
    QList<SelectQuery> queries;
    // Both go in one request, so the page does not wait for the key's answer. The results are read
    // by position: the key at 0, the page at 1.
    queries << pageKeyQuery(cursor) << roomPageBeforeQuery(conversation, cursor);
    const QList<QueryResult> results = co_await m_database->selectEach(std::move(queries));
    if (const std::optional<PageKey> found = pageKeyIn(results.at(0))) {
        debugIfEnabled(m_logger, [&] {
            return QStringLiteral("Cursor message found: ") + cursor + QStringLiteral(", messages before ") +
                   Moment::fromMicrosecondsSinceEpoch(found->fullDate).toString();
        });
        co_return messages.mapRows(results.at(1));
    }
    debugIfEnabled(m_logger, [&] {
        return QStringLiteral("Cursor message with id ") + cursor +
               QStringLiteral(" not found in local database");
    });
    // An unknown cursor falls back to the conversation's newest page.
    co_return messages.mapRows(co_await m_database->select(roomPageQuery(conversation, std::nullopt)));
}

// Answers from the cache and asks the service only when the cached page is short and the
// conversation is not known to be complete. The page size is the threshold for asking and no cap
// on the answer: the service's rows are appended whole.
QCoro::Task<QList<ChatMessageData>> ChatMessageRepository::getMessagesInRoom(QString conversation,
                                                                             std::optional<QString> cursor,
                                                                             ChatMessageType type)
{
    debugIfEnabled(m_logger, [&] {
        return QStringLiteral("Getting messages in room ") + conversation + QStringLiteral(", type: ") +
               EnumInfo::text(type) + QStringLiteral(", cursor: ") + cursor.value_or(QStringLiteral("null"));
    });
    QList<ChatMessageData> page;
    if (cursor)
        page = co_await cachedPageBefore(conversation, *cursor);
    else
        page = m_database->chatMessage().mapRows(
            co_await m_database->select(roomPageQuery(conversation, std::nullopt)));
    debugIfEnabled(m_logger, [&] { return QStringLiteral("Messages length: %1").arg(page.size()); });
    if (page.size() < pageSize) {
        // A conversation without a stored row counts as not yet complete.
        const std::optional<ConversationData> state = co_await m_conversations.get(conversation);
        if (!state || !state->hasReachedEnd)
            page += co_await fetchOlderPage(conversation, cursor, type);
    }
    co_return page;
}

QCoro::Task<QList<ChatMessageData>> ChatMessageRepository::fetchOlderPage(QString conversation,
                                                                          std::optional<QString> cursor,
                                                                          ChatMessageType type)
{
    // Requests exist for user and match conversations; another type leaves the list empty and
    // takes the same branch as an exhausted history.
    QList<ChatMessage> older;
    if (type == ChatMessageType::user)
        older = co_await m_service.getUserChatMessages(conversation, cursor);
    else if (type == ChatMessageType::match)
        older = co_await m_service.getMatchMessages(conversation, cursor);
    if (older.isEmpty()) {
        // Remembers that there is nothing older, so getMessagesInRoom() stops asking for this
        // conversation. Only the id and the flag are set.
        ConversationCompanion complete;
        complete.id = conversation;
        complete.hasReachedEnd = true;
        co_await m_conversations.createOrUpdate(complete);
        co_return {};
    }
    try {
        // Ranked as older, these messages fall below the stored ones of the same full date. A
        // failed store is logged and rethrown, and the page is then not returned.
        co_await storeMany(companionsOf(older), Ranking::older);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
    // Built from the service's answer rather than read back, so the rows keep the order in which
    // it sent them.
    QList<ChatMessageData> rows;
    for (const ChatMessage &message : std::as_const(older))
        rows << rowOf(message);
    co_return rows;
}

// Follows the newest messages of a conversation, each with its author. The inner join leaves out a
// message whose creator has no user row. Content is read only up to listedContentLength;
// wholeContent() gives the full text.
LiveList<ChatMessageWithUser> *ChatMessageRepository::watchMessagesInRoom(QString conversation, qint64 limit,
                                                                          QObject *parent)
{
    auto *list = new LiveList<ChatMessageWithUser>(parent);
    const ChatMessageTable &messages = m_database->chatMessage();
    const UserTable &users = m_database->user();
    SelectQuery query(messages);
    query
        .innerJoin(
            users,
            users.column(QStringLiteral("id")).equalsColumn(messages.column(QStringLiteral("creator"))))
        .where(messages.column(QStringLiteral("conversation")).equals(conversation))
        .readPrefix(messages.column(QStringLiteral("content")), listedContentLength);
    newestFirst(query, messages).limit(limit);
    // The tables are captured by copy because the conversion runs for results that arrive after
    // this method has returned.
    list->follow(m_database->watch(query), [messages, users](const QueryResult &result) {
        // A conversation has two authors: each one's row is read once.
        const QString userIdKey = prefixedKey(users.aliasedName(), QStringLiteral("id"));
        // Local to one result, so an author's changed row shows up with the next one.
        QHash<QString, UserData> authors;
        QList<ChatMessageWithUser> pairs;
        pairs.reserve(result.size());
        for (const SqlRow &row : result.rows()) {
            const QString userId = row.value(userIdKey).toString();
            auto author = authors.constFind(userId);
            if (author == authors.cend())
                author = authors.insert(userId, users.map(row, users.aliasedName()));
            pairs.append(ChatMessageWithUser{messages.map(row, messages.aliasedName()), *author});
        }
        return pairs;
    });
    return list;
}

// The manager carries no filter, so pending messages are deleted along with the confirmed ones.
QCoro::Task<qint64> ChatMessageRepository::deleteMessages()
{
    return m_database->managers().chatMessage().deleteRows();
}

// No value means that the message is not in the cache, which differs from a message with empty
// content.
QCoro::Task<std::optional<QString>> ChatMessageRepository::wholeContent(QString id)
{
    const std::optional<ChatMessageData> message = co_await cachedMessage(id);
    if (!message)
        co_return std::nullopt;
    co_return message->content;
}

QCoro::Task<QList<UserChat>> ChatMessageRepository::getUsersChats(bool refresh, qint64 skip)
{
    try {
        co_return co_await m_directChats.loadUsersChats(refresh, skip);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

LiveList<UserChat> *ChatMessageRepository::watchUserChats(QObject *parent)
{
    return m_directChats.watchUserChats(parent);
}

QCoro::Task<std::optional<ChatMessageData>> ChatMessageRepository::cachedMessage(QString id)
{
    const ChatMessageTable &messages = m_database->chatMessage();
    SelectQuery query(messages);
    query.where(messages.column(QStringLiteral("id")).equals(id)).limit(1);
    const QList<ChatMessageData> rows = messages.mapRows(co_await m_database->select(query));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}
