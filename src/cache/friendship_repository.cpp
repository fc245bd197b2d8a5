/*
 * Serves friendships out of a local table that is filled from the service. A lookup of one
 * friendship takes the row while its stamp is fresh and otherwise hands a refresh, together with
 * the old row, to the fallback helper. The page and batch reads fetch first, write the results and
 * then query the table, so their answer comes from stored rows and not from the response. Fetched
 * records pass through store, which reduces the two participants to a single user id.
 */
#include "cache/friendship_repository.h"

#include "cache/app_database_manager.h"
#include "cache/cache_log.h"
#include "cache/freshness.h"
#include "cache/refresh_fallback.h"
#include "cache/repository_support.h"
#include "core/debug_output.h"
#include "core/logger.h"

#include <algorithm>

namespace {

// Reads the exception being handled, so it has to be called from inside a catch block.
void writeErrorText()
{
    DebugOutput::write(cacheLog(), describeError(std::current_exception()));
}

} // namespace

FriendshipRepository::FriendshipRepository(AppDatabase &database, FriendshipService service,
                                           RepositoryClock clock)
    : m_database(&database)
    , m_service(std::move(service))
    , m_clock(std::move(clock))
{
}

QCoro::Task<QList<FriendshipData>> FriendshipRepository::getAllFriendships(qint64 page, bool reload)
{
    try {
        // Awaited here and not handed on as a task: a failure surfaces at the await, inside the
        // try, where it can be written out before it goes on to the caller.
        co_return co_await loadAllFriendships(page, reload);
    } catch (...) {
        writeErrorText();
        throw;
    }
}

QCoro::Task<QList<FriendshipData>> FriendshipRepository::loadAllFriendships(qint64 page, bool reload)
{
    // Taken before the fetch, so the rows of one call share a stamp and their age counts from the
    // request, not from the write.
    const Moment now = m_clock.now();
    DebugOutput::write(cacheLog(), QStringLiteral("Getting friendships from repository, page: %1, reload: %2")
                                       .arg(page)
                                       .arg(reload ? QStringLiteral("true") : QStringLiteral("false")));
    const QList<Friendship> fetched = co_await m_service.getAllFriendships(page);
    for (const Friendship &friendship : fetched)
        co_await store(friendship, co_await signedInUserId(), now);

    // Creation date first, then the id, so that friendships made in the same
    // second keep one order and no row falls between two pages.
    const FriendshipTable &friendships = m_database->friendship();
    SelectQuery query(friendships);
    // Pages count from 1: page 3 skips (3 - 1) * 20 = 40 rows, and page 0 or a negative page is
    // clamped to an offset of 0.
    query.orderBy(friendships.column(QStringLiteral("created_at")), SelectQuery::Order::descending)
        .orderBy(friendships.column(QStringLiteral("id")), SelectQuery::Order::descending)
        .limit(pageSize, std::max<qint64>(page - 1, 0) * pageSize);
    co_return friendships.mapRows(co_await m_database->select(query));
}

QCoro::Task<FriendshipData> FriendshipRepository::getFriendshipById(QString id)
{
    const Moment now = m_clock.now();
    const std::optional<FriendshipData> cached =
        co_await cachedFriendship(m_database->friendship().column(QStringLiteral("id")).equals(id));
    // An age of 59 minutes counts as 0 whole hours and the row is answered; at 60 minutes the
    // count is 1 and it is refreshed.
    if (cached && Freshness::withinWholeHours(cached->lastUpdated, now, 1))
        co_return *cached;
    co_return co_await RefreshFallback::refreshedOrCached(refreshById(id, now), cached,
                                                          QStringLiteral("getFriendshipById"));
}

QCoro::Task<FriendshipData> FriendshipRepository::refreshById(QString id, Moment now)
{
    const Friendship fetched = co_await m_service.getFriendshipById(id);
    co_await store(fetched, co_await signedInUserId(), now);
    co_return co_await requireCached(id);
}

QCoro::Task<FriendshipData> FriendshipRepository::getFriendshipByUserId(QString userId)
{
    try {
        co_return co_await loadFriendshipByUserId(userId);
    } catch (...) {
        writeErrorText();
        throw;
    }
}

QCoro::Task<FriendshipData> FriendshipRepository::loadFriendshipByUserId(QString userId)
{
    const Moment now = m_clock.now();
    // The column holds the other participant, so the id passed in is the friend's, not that of the
    // signed-in user.
    const std::optional<FriendshipData> cached =
        co_await cachedFriendship(m_database->friendship().column(QStringLiteral("user")).equals(userId));
    if (cached && Freshness::withinWholeHours(cached->lastUpdated, now, 1))
        co_return *cached;
    co_return co_await RefreshFallback::refreshedOrCached(refreshByUserId(userId, now), cached,
                                                          QStringLiteral("getFriendshipByUserId"));
}

QCoro::Task<FriendshipData> FriendshipRepository::refreshByUserId(QString userId, Moment now)
{
    const Friendship fetched = co_await m_service.getFriendwhipWithUser(userId);
    co_await store(fetched, co_await signedInUserId(), now);
    // Read back by the id from the response, since the caller knew just the user.
    co_return co_await requireCached(fetched.id);
}

QCoro::Task<QList<FriendshipData>> FriendshipRepository::getFriendshipsByIds(QStringList ids)
{
    try {
        co_return co_await loadFriendshipsByIds(ids);
    } catch (...) {
        writeErrorText();
        throw;
    }
}

QCoro::Task<QList<FriendshipData>> FriendshipRepository::loadFriendshipsByIds(QStringList ids)
{
    const Moment now = m_clock.now();
    const QList<Friendship> fetched = co_await m_service.getFriendshipsByIds(ids);
    // Read once for the whole batch, as the same id applies to each record.
    const std::optional<QString> signedIn = co_await signedInUserId();
    for (const Friendship &friendship : fetched)
        co_await store(friendship, signedIn, now);
    const FriendshipTable &friendships = m_database->friendship();
    SelectQuery query(friendships);
    // Rows cached earlier for these ids are answered too, even if this fetch did not return them;
    // an id without a row is left out.
    query.where(friendships.column(QStringLiteral("id")).isIn(RepositorySupport::storedTexts(ids)));
    co_return friendships.mapRows(co_await m_database->select(query));
}

QCoro::Task<qint64> FriendshipRepository::createOrUpdateFriendship(FriendshipCompanion companion)
{
    return m_database->upsert(m_database->friendship(), std::move(companion));
}

QCoro::Task<qint64> FriendshipRepository::deleteFriendships()
{
    return m_database->managers().friendship().deleteRows();
}

QCoro::Task<> FriendshipRepository::store(Friendship friendship, std::optional<QString> signedInUserId,
                                          Moment now)
{
    FriendshipCompanion record;
    record.id = friendship.id;
    // For a signed-in user A, the pairs (A, B) and (B, A) are both stored under B.
    record.user = signedInUserId == friendship.user1 ? friendship.user2 : friendship.user1;
    record.status = friendship.status;
    record.createdAt = friendship.createdAt;
    record.lastUpdated = now;
    co_await createOrUpdateFriendship(record);
}

QCoro::Task<std::optional<QString>> FriendshipRepository::signedInUserId() const
{
    co_return co_await m_store.read(QStringLiteral("userId"));
}

// Gives the first matching row or nothing; absence is no error here, unlike in requireCached.
QCoro::Task<std::optional<FriendshipData>> FriendshipRepository::cachedFriendship(SqlExpression condition)
{
    const FriendshipTable &friendships = m_database->friendship();
    SelectQuery query(friendships);
    query.where(condition).limit(1);
    const QList<FriendshipData> rows = friendships.mapRows(co_await m_database->select(query));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// Used right after a store, where the row is expected to exist, so a miss is thrown as an error
// instead of being answered as an empty value.
QCoro::Task<FriendshipData> FriendshipRepository::requireCached(QString id)
{
    const std::optional<FriendshipData> row =
        co_await cachedFriendship(m_database->friendship().column(QStringLiteral("id")).equals(id));
    if (!row)
        throw StateError(QStringLiteral("No friendship row with the id ") + id);
    co_return *row;
}
