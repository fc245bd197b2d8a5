/*
 * Answers user reads from the local table and asks the user service for what is absent or too old.
 * The public reads wrap a private load in a try block that logs the failure under the read's name.
 * Fetched users are written to the table first and then read back from it, so callers normally get
 * stored rows. The friendship read finds the user's id in the friendship table and goes on as a
 * single read.
 */
#include "cache/user_repository.h"

#include "cache/app_database_manager.h"
#include "cache/freshness.h"
#include "cache/records/companion_converters.h"
#include "cache/refresh_fallback.h"
#include "cache/repository_support.h"

#include <QSet>

using RepositorySupport::storedTexts;

UserRepository::UserRepository(AppDatabase &database, RepositoryClock clock)
    : m_database(&database)
    , m_clock(std::move(clock))
{
}

QCoro::Task<UserData> UserRepository::getUserById(QString id)
{
    try {
        // The await must stay inside the try: returning the task itself would let its failure pass
        // the catch unlogged.
        co_return co_await loadUserById(id);
    } catch (...) {
        RepositorySupport::writeOperationError(QStringLiteral("getUserById"), std::current_exception());
        throw;
    }
}

QCoro::Task<UserData> UserRepository::loadUserById(QString id)
{
    // One reading of the clock serves both the age check and the stored refresh time.
    const Moment now = m_clock.now();
    const std::optional<UserData> cached = co_await cachedUser(id);
    if (cached && Freshness::withinWholeHours(cached->lastUpdated, now, 1))
        co_return *cached;
    // Also reached with no cached row at all; the empty optional then leaves nothing to fall back
    // on.
    co_return co_await RefreshFallback::refreshedOrCached(refreshUser(id, now), cached,
                                                          QStringLiteral("getUserById"));
}

QCoro::Task<UserData> UserRepository::refreshUser(QString id, Moment now)
{
    const SimpleUser fetched = co_await m_service.getUserInfoById(id);
    co_await createOrUpdateUser(toCompanion(fetched, now));
    const std::optional<UserData> stored = co_await cachedUser(id);
    // The fetched values stand in when the row is no longer there, for example because
    // deleteUsers() ran between the write and the read.
    co_return stored ? *stored : toUserData(fetched, now);
}

QCoro::Task<QList<UserData>> UserRepository::getUsersByIds(QStringList ids)
{
    try {
        co_return co_await loadUsersByIds(ids);
    } catch (...) {
        RepositorySupport::writeOperationError(QStringLiteral("getUsersByIds"), std::current_exception());
        throw;
    }
}

QCoro::Task<QList<UserData>> UserRepository::loadUsersByIds(QStringList ids)
{
    if (ids.isEmpty())
        co_return {};
    const QList<UserData> cached = co_await cachedUsers(ids);
    // With ids a, b and c and a row for a only, b and c are asked for. The age of a's row plays no
    // part.
    const QStringList missing = RepositorySupport::missingIds(ids, cached);
    if (missing.isEmpty())
        co_return cached;
    const QList<SimpleUser> fetched = co_await m_service.getUsersInfoByIds(missing);
    if (!fetched.isEmpty()) {
        QList<UserCompanion> records;
        for (const SimpleUser &user : fetched)
            records << toCompanion(user, m_clock.now());
        // All records go in one call, and an empty answer from the service skips the write.
        co_await m_database->upsertAll(m_database->user(), records);
    }
    // Reads the whole set again, so rows cached before and rows just stored come back together in
    // one query's order.
    co_return co_await cachedUsers(ids);
}

QCoro::Task<std::optional<UserData>> UserRepository::getUserByFriendship(QString friendshipId)
{
    try {
        co_return co_await loadUserByFriendship(friendshipId);
    } catch (...) {
        RepositorySupport::writeOperationError(QStringLiteral("getUserByFriendship"),
                                               std::current_exception());
        // The failure ends here as an empty answer. One from getUserById() has by then been logged
        // twice, under each read's name.
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<UserData>> UserRepository::loadUserByFriendship(QString friendshipId)
{
    const FriendshipTable &friendships = m_database->friendship();
    SelectQuery query(friendships);
    query.where(friendships.column(QStringLiteral("id")).equals(friendshipId)).limit(1);
    const QList<FriendshipData> rows = friendships.mapRows(co_await m_database->select(query));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return co_await getUserById(rows.first().user);
}

QCoro::Task<qint64> UserRepository::createOrUpdateUser(UserCompanion companion)
{
    try {
        co_return co_await m_database->upsert(m_database->user(), companion);
    } catch (...) {
        RepositorySupport::writeOperationError(QStringLiteral("createOrUpdateUser"),
                                               std::current_exception());
        throw;
    }
}

QCoro::Task<qint64> UserRepository::deleteUsers()
{
    // The manager carries no filter, so every user row is deleted.
    return m_database->managers().user().deleteRows();
}

QCoro::Task<std::optional<UserData>> UserRepository::cachedUser(QString id)
{
    const UserTable &users = m_database->user();
    SelectQuery query(users);
    query.where(users.column(QStringLiteral("id")).equals(id)).limit(1);
    const QList<UserData> rows = users.mapRows(co_await m_database->select(query));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<QList<UserData>> UserRepository::cachedUsers(QStringList ids)
{
    const UserTable &users = m_database->user();
    SelectQuery query(users);
    query.where(users.column(QStringLiteral("id")).isIn(storedTexts(ids)));
    co_return users.mapRows(co_await m_database->select(query));
}
