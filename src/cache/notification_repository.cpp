/*
 * Stores notifications in a local table and reads them back joined with their senders. Incoming
 * records first have their senders looked up through the user repository and are then written, so
 * that the join can find them. Paging works by cursor: the id of a known notification is resolved
 * to its row, and the next page starts behind that row in the order of date and id. Failures are
 * logged and rethrown, either in a try block around an inner coroutine or through the shared
 * wrapper for calls that give a number.
 */
#include "cache/notification_repository.h"

#include "cache/cache_log.h"
#include "cache/records/companion_converters.h"
#include "cache/sql/storage_rules.h"

namespace {

// Reads joined rows: the sender is none where the outer join found no user.
LiveList<NotificationDetails>::Mapper detailsOf(const NotificationTable &notifications,
                                                const UserTable &users)
{
    // The tables are captured by value because the mapper may run long after this function has
    // returned, at later deliveries of a watch.
    return [notifications, users](const QueryResult &result) {
        QList<NotificationDetails> details;
        details.reserve(result.size());
        for (qsizetype index = 0; index < result.size(); ++index) {
            // Both tables have columns such as id, so the row is read under the table's alias to
            // tell them apart.
            NotificationDetails entry{
                notifications.map(ResultRow(result, index, notifications.aliasedName())), std::nullopt};
            const ResultRow sender(result, index, users.aliasedName());
            // An outer join fills the user's columns with nulls when nobody matches. The id is the
            // column tested, since a real user row has one.
            if (!sender.value("id").isNull())
                entry.sender = users.map(sender);
            details.append(entry);
        }
        return details;
    };
}

} // namespace

NotificationRepository::NotificationRepository(AppDatabase &database, RepositoryClock clock)
    : m_database(&database)
    , m_logger(cacheLog(), QStringLiteral("NotificationRepository"))
    , m_users(database, std::move(clock))
{
}

QCoro::Task<qint64> NotificationRepository::insertNotification(NotificationCompanion companion)
{
    // The work sits in a coroutine of its own, so that the wrapper can await it inside a try block
    // and see its failure.
    return logged(storeOne(std::move(companion)));
}

QCoro::Task<qint64> NotificationRepository::storeOne(NotificationCompanion companion)
{
    // Two tests are needed: the field may be left out of the record, or be present and hold no
    // sender. In both cases there is no user to look up.
    if (companion.sender.present() && companion.sender.value())
        co_await m_users.getUserById(*companion.sender.value());
    co_return co_await m_database->upsert(m_database->notification(), companion);
}

QCoro::Task<> NotificationRepository::insertOrUpdateMany(QList<NotificationCompanion> companions)
{
    try {
        co_await storeMany(companions);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<> NotificationRepository::storeMany(QList<NotificationCompanion> companions)
{
    QStringList senders;
    for (const NotificationCompanion &companion : std::as_const(companions)) {
        if (companion.sender.present() && companion.sender.value())
            senders << *companion.sender.value();
    }
    // Comes before the write, so a failed lookup leaves the notifications unwritten. Records
    // without a sender add nothing to the list but are stored below all the same.
    co_await m_users.getUsersByIds(senders);
    co_await m_database->upsertAll(m_database->notification(), companions);
}

QCoro::Task<> NotificationRepository::updateData(std::optional<QString> cursor)
{
    try {
        co_await fetchPage(cursor);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<> NotificationRepository::fetchPage(std::optional<QString> cursor)
{
    const QList<NotificationModel> page = co_await m_service.getUserNotifications(cursor);
    QList<NotificationCompanion> records;
    for (const NotificationModel &notification : page)
        records << toCompanion(notification);
    co_await insertOrUpdateMany(records);
}

QCoro::Task<QList<NotificationDetails>>
NotificationRepository::getUserNotifications(std::optional<QString> cursor, bool refresh)
{
    try {
        co_return co_await loadPage(cursor, refresh);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<QList<NotificationDetails>> NotificationRepository::loadPage(std::optional<QString> cursor,
                                                                         bool refresh)
{
    // A refresh writes to the table and does not answer by itself; the page is still read from the
    // cache afterwards.
    if (refresh)
        co_await updateData(cursor);
    const QList<NotificationDetails> page = co_await cachedPage(cursor);
    // A full page is answered as it is, and so is a short first page, which has no cursor. A short
    // page behind a cursor may mean that older notifications are not cached yet, so it is fetched
    // and read once more.
    if (page.size() >= pageSize || !cursor)
        co_return page;
    co_await updateData(cursor);
    co_return co_await cachedPage(cursor);
}

QCoro::Task<QList<NotificationDetails>> NotificationRepository::cachedPage(std::optional<QString> cursor)
{
    const NotificationTable &notifications = m_database->notification();
    std::optional<NotificationData> cursorRow;
    if (cursor) {
        SelectQuery cursorQuery(notifications);
        cursorQuery.where(notifications.column(QStringLiteral("id")).equals(*cursor)).limit(1);
        const QList<NotificationData> found = notifications.mapRows(co_await m_database->select(cursorQuery));
        // If the cursor's notification has no row, the position stays empty and the query gives
        // the first page.
        if (!found.isEmpty())
            cursorRow = found.first();
    }
    const SelectQuery query = pageQuery(cursorRow);
    co_return detailsOf(notifications, m_database->user())(co_await m_database->select(query));
}

SelectQuery NotificationRepository::pageQuery(const std::optional<NotificationData> &cursor) const
{
    const NotificationTable &notifications = m_database->notification();
    const Column &date = notifications.column(QStringLiteral("date"));
    const Column &id = notifications.column(QStringLiteral("id"));
    SelectQuery query = withSenders();
    // The bound takes the date together with the id, the same two keys as the order below. With
    // the date alone, notifications sharing the cursor's date could be skipped or repeated between
    // pages.
    if (cursor)
        query.where(date.precedes(StorageRules::stored(cursor->date), id, cursor->id));
    query.orderBy(date, SelectQuery::Order::descending)
        .orderBy(id, SelectQuery::Order::descending)
        .limit(pageSize);
    return query;
}

LiveList<NotificationDetails> *NotificationRepository::watchAllNotifications(QObject *parent)
{
    m_logger.debug(QStringLiteral("Starting to watch notifications from database"));
    auto *list = new LiveList<NotificationDetails>(parent);
    const NotificationTable &notifications = m_database->notification();
    SelectQuery query = withSenders();
    // No limit is set, so a delivery covers the whole table and not just one page.
    query.orderBy(notifications.column(QStringLiteral("date")), SelectQuery::Order::descending)
        .orderBy(notifications.column(QStringLiteral("id")), SelectQuery::Order::descending);
    const LiveList<NotificationDetails>::Mapper details = detailsOf(notifications, m_database->user());
    // The mapper keeps this pointer to a member, so the repository has to outlive the list it
    // returns.
    Logger *logger = &m_logger;
    list->follow(m_database->watch(query), [details, logger](const QueryResult &result) {
        const QList<NotificationDetails> delivered = details(result);
        debugIfEnabled(*logger, [&] {
            return QStringLiteral("Database stream emitted %1 notifications").arg(delivered.size());
        });
        return delivered;
    });
    return list;
}

QCoro::Task<qint64> NotificationRepository::unreadNotificationsCount()
{
    return logged(countUnread());
}

QCoro::Task<qint64> NotificationRepository::countUnread()
{
    const NotificationTable &notifications = m_database->notification();
    SelectQuery query(notifications);
    query
        .addAggregate(SelectQuery::Aggregate::count, notifications.column(QStringLiteral("id")),
                      QStringLiteral("unread"))
        .where(notifications.column(QStringLiteral("read")).equals(StorageRules::stored(false)));
    // The count comes back as the single value of the result, 0 when there is no unread
    // notification.
    co_return (co_await m_database->select(query)).scalar().toLongLong();
}

QCoro::Task<qint64> NotificationRepository::readAllNotifications()
{
    NotificationCompanion read;
    read.read = true;
    const NotificationTable &notifications = m_database->notification();
    // The condition limits the update to unread rows, so those already read are not written again.
    return logged(
        m_database->update(notifications, read,
                           notifications.column(QStringLiteral("read")).equals(StorageRules::stored(false))));
}

QCoro::Task<qint64> NotificationRepository::deleteNotification(QString id)
{
    const NotificationTable &notifications = m_database->notification();
    return logged(
        m_database->deleteWhere(notifications, notifications.column(QStringLiteral("id")).equals(id)));
}

QCoro::Task<qint64> NotificationRepository::deleteRequestNotification(QString senderId)
{
    const NotificationTable &notifications = m_database->notification();
    // Both conditions must hold: other notifications from the same sender stay, and so do requests
    // from other senders.
    const SqlExpression requestsOfSender =
        notifications.column(QStringLiteral("sender")).equals(senderId) &&
        notifications.column(QStringLiteral("type")).equals(StorageRules::stored(NotificationType::request));
    return logged(m_database->deleteWhere(notifications, requestsOfSender));
}

QCoro::Task<qint64> NotificationRepository::deleteNotifications()
{
    // Passing no condition deletes the rows of the whole table.
    return logged(m_database->deleteWhere(m_database->notification(), std::nullopt));
}

// Takes over a task and awaits it inside the try, which is what makes its failure visible here.
// The callers are plain functions that return this task directly and have no try block of their
// own.
QCoro::Task<qint64> NotificationRepository::logged(QCoro::Task<qint64> work)
{
    try {
        co_return co_await work;
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

// A left outer join keeps notifications whose sender is empty or has no cached user; an inner join
// would drop them. detailsOf relies on this shape when it tests the user's id for null.
SelectQuery NotificationRepository::withSenders() const
{
    const NotificationTable &notifications = m_database->notification();
    const UserTable &users = m_database->user();
    SelectQuery query(notifications);
    query.leftOuterJoin(
        users,
        users.column(QStringLiteral("id")).equalsColumn(notifications.column(QStringLiteral("sender"))));
    return query;
}
