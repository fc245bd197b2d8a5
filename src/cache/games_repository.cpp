/*
 * Answers games from the local table and asks the service just for those that have no row. Fetched
 * games are turned into records, written, and then read back, so callers receive rows as the
 * database holds them. Age plays no part in the lookup: a row that exists is used as it is.
 */
#include "cache/games_repository.h"

#include "cache/app_database_manager.h"
#include "cache/cache_log.h"
#include "cache/records/companion_converters.h"
#include "cache/repository_support.h"
#include "core/debug_output.h"
#include "core/logger.h"

#include <QSet>

GamesRepository::GamesRepository(AppDatabase &database, GamesService service, RepositoryClock clock)
    : m_database(&database)
    , m_service(std::move(service))
    , m_clock(std::move(clock))
{
}

QCoro::Task<GameData> GamesRepository::getGameById(QString id)
{
    const QList<GameData> cached = co_await cachedGames(QStringList(id));
    if (!cached.isEmpty())
        co_return cached.first();
    const Game fetched = co_await m_service.getGameInfoById(id);
    GameCompanion record = toCompanion(fetched, m_clock.now());
    // A new row takes the column's default stamp, the time of the insert.
    record.lastUpdated = Value<Moment>::absent();
    co_await createOrUpdateGame(record);
    // Reading back gives the row with the stamp that the insert filled in.
    co_return co_await cachedGame(id);
}

QCoro::Task<QList<GameData>> GamesRepository::getGamesByIds(QStringList ids)
{
    if (ids.isEmpty())
        co_return {};
    const QList<GameData> cached = co_await cachedGames(ids);
    // With ids a, b and c and a row for a, just b and c are requested; with rows for all three the
    // service is not called.
    const QStringList missing = RepositorySupport::missingIds(ids, cached);
    if (missing.isEmpty())
        co_return cached;
    const QList<Game> fetched = co_await m_service.getGamesByIds(missing);
    QList<GameCompanion> records;
    for (const Game &game : fetched)
        records << toCompanion(game, m_clock.now());
    co_await insertOrUpdateMany(records);
    // Queried again with the full id list, so that rows cached before and new ones come back as
    // one result.
    co_return co_await cachedGames(ids);
}

QCoro::Task<> GamesRepository::insertOrUpdateMany(QList<GameCompanion> companions)
{
    try {
        co_await m_database->upsertAll(m_database->game(), companions);
    } catch (...) {
        DebugOutput::write(cacheLog(), describeError(std::current_exception()));
        throw;
    }
}

QCoro::Task<qint64> GamesRepository::createOrUpdateGame(GameCompanion companion)
{
    return m_database->upsert(m_database->game(), std::move(companion));
}

QCoro::Task<qint64> GamesRepository::deleteAllGames()
{
    return m_database->managers().game().deleteRows();
}

QCoro::Task<QList<GameData>> GamesRepository::cachedGames(QStringList ids)
{
    const GameTable &games = m_database->game();
    SelectQuery query(games);
    query.where(games.column(QStringLiteral("id")).isIn(RepositorySupport::storedTexts(ids)));
    co_return games.mapRows(co_await m_database->select(query));
}

// For use after a write: a missing row raises StateError instead of giving an empty result.
QCoro::Task<GameData> GamesRepository::cachedGame(QString id)
{
    const QList<GameData> rows = co_await cachedGames(QStringList(id));
    if (rows.isEmpty())
        throw StateError(QStringLiteral("No game row with the id ") + id);
    co_return rows.first();
}
