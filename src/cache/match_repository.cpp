/*
 * Keeps matches in a local table and reads them alone or joined with their games. Matches fetched
 * from the service are converted to records, and their games are looked up through the games
 * repository before the match rows are written, because the joined queries drop a match whose game
 * has no row. The watch calls return a list at once and attach it to a database query from a
 * coroutine that carries on behind the call, so their failures are reported through the list and
 * not thrown.
 */
#include "cache/match_repository.h"

#include "cache/app_database_manager.h"
#include "cache/cache_log.h"
#include "cache/freshness.h"
#include "cache/records/match_converter.h"
#include "cache/repository_support.h"

namespace {

// True when the stored joined list holds the user id as one of its elements.
// The list is JSON text; the id is bound, and text that is not a JSON array
// holds nobody (as the list's reader sees it).
SqlExpression joinedListHolds(const Column &joined, const QString &userId)
{
    // The order of the tests matters: SQLite's json_type raises an error on malformed text, and
    // CASE evaluates a branch only when its condition holds, so one bad row cannot fail the whole
    // query. Whole elements are compared: in a list of "a" and "b" the id b is found, while ab is
    // not.
    const QString list = joined.qualifiedName();
    return SqlExpression(
        QStringLiteral("(CASE WHEN json_valid(%1) THEN (CASE WHEN json_type(%1) = 'array' THEN "
                       "EXISTS (SELECT 1 FROM json_each(%1) WHERE json_each.type = 'text' AND "
                       "json_each.value = ?) ELSE 0 END) ELSE 0 END)")
            .arg(list),
        QVariantList{userId});
}

} // namespace

// The clock is copied and not moved, because both inner repositories are given it as well.
MatchRepository::MatchRepository(AppDatabase &database, RepositoryClock clock)
    : m_database(&database)
    , m_clock(clock)
    , m_logger(cacheLog(), QStringLiteral("MatchRepository"))
    , m_games(database, GamesService(), clock)
    , m_users(database, clock)
{
}

QCoro::Task<MatchData> MatchRepository::getMatchById(QString id)
{
    try {
        co_return co_await loadMatchById(id);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<MatchData> MatchRepository::loadMatchById(QString id)
{
    const Moment now = m_clock.now();
    const std::optional<MatchData> cached = co_await cachedMatch(id);
    // An age of 30 minutes 59 seconds counts as 30 and is still answered; from 31 minutes on the
    // match is fetched. A failed fetch is passed on to the caller, even if an older row exists.
    if (cached && Freshness::atMostWholeMinutes(cached->lastUpdated, now, 30))
        co_return *cached;
    const Match fetched = co_await m_service.getMatch(id);
    // The owner's and the game's rows are made sure of together.
    QCoro::Task<UserData> owner = m_users.getUserById(fetched.user);
    // A QCoro task starts running when it is created, so both lookups are under way before the
    // first one is awaited.
    QCoro::Task<GameData> game = m_games.getGameById(fetched.game);
    co_await owner;
    co_await game;
    MatchCompanion record = matchToCompanion(fetched);
    // The clock is read anew, so the age counts from after the fetches and not from the start of
    // the call.
    record.lastUpdated = m_clock.now();
    co_await m_database->upsert(m_database->match(), record);
    const std::optional<MatchData> stored = co_await cachedMatch(id);
    if (!stored)
        throw StateError(QStringLiteral("No match row with the id ") + id);
    co_return *stored;
}

QCoro::Task<qint64> MatchRepository::createOrUpdateMatch(MatchCompanion record)
{
    return m_database->upsert(m_database->match(), std::move(record));
}

QCoro::Task<qint64> MatchRepository::joinUser(QString matchId, QString userId)
{
    try {
        co_return co_await addJoinedUser(matchId, userId);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

// Reads the cached list, extends it in memory and writes the whole list back, which is why the
// match must already have a row.
QCoro::Task<qint64> MatchRepository::addJoinedUser(QString matchId, QString userId)
{
    const std::optional<MatchData> cached = co_await cachedMatch(matchId);
    if (!cached)
        throw StateError(QStringLiteral("No match row with the id ") + matchId);
    // The result is not needed, but a failure here ends the call before the list is changed.
    co_await m_users.getUserById(userId);
    if (cached->joined.contains(userId))
        co_return 0;
    MatchCompanion record;
    // The record carries just the joined list, so the other columns keep their values.
    record.joined = cached->joined + QStringList(userId);
    co_return co_await m_database->update(m_database->match(), record, idIs(matchId));
}

QCoro::Task<qint64> MatchRepository::updateMatchStatus(QString matchId, MatchStatus status)
{
    MatchCompanion record;
    record.status = status;
    return m_database->update(m_database->match(), record, idIs(matchId));
}

QCoro::Task<qint64> MatchRepository::deleteMatch(QString matchId)
{
    return m_database->deleteWhere(m_database->match(), idIs(matchId));
}

QCoro::Task<> MatchRepository::syncFromDate(Moment date)
{
    try {
        co_await syncMatches(date);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<> MatchRepository::syncMatches(Moment date)
{
    const QList<Match> changed = co_await m_service.syncFromDate(date);
    if (changed.isEmpty())
        co_return;
    QList<MatchCompanion> records;
    for (const Match &match : changed)
        records << matchToCompanion(match);
    co_await insertOrUpdateMany(records);
}

QCoro::Task<> MatchRepository::insertOrUpdateMany(QList<MatchCompanion> records)
{
    try {
        co_await storeMatches(records);
    } catch (...) {
        m_logger.handle(std::current_exception());
        throw;
    }
}

QCoro::Task<> MatchRepository::storeMatches(QList<MatchCompanion> records)
{
    QStringList owners;
    QStringList games;
    // Both ids are read without a test for presence, so each record must carry an owner and a
    // game.
    for (const MatchCompanion &record : std::as_const(records)) {
        owners << record.user.value();
        games << record.game.value();
    }
    // These lookups come before the write: if either fails, none of the matches is stored.
    co_await m_users.getUsersByIds(RepositorySupport::withoutRepeats(owners));
    co_await m_games.getGamesByIds(RepositorySupport::withoutRepeats(games));
    co_await m_database->upsertAll(m_database->match(), records);
}

QCoro::Task<> MatchRepository::updateData(MatchesFilter filter)
{
    const QList<Match> page = co_await m_service.getMatches(filter);
    QList<MatchCompanion> records;
    for (const Match &match : page)
        records << matchToCompanion(match);
    co_await insertOrUpdateMany(records);
}

LiveList<MatchWithGame> *MatchRepository::watchMatchesWithGame(MatchesFilter filter, QObject *parent)
{
    auto *list = new LiveMatches(parent);
    // Not awaited, so the caller gets the list before the user id has been read. The weak pointer
    // lets the coroutine notice that the list was deleted in the meantime.
    followMatches(QPointer<LiveMatches>(list), filter.type, filter.limit);
    return list;
}

QCoro::Task<> MatchRepository::followMatches(QPointer<LiveMatches> list, MatchesFilterType type, qint64 limit)
{
    std::optional<QString> userId;
    std::exception_ptr readError;
    try {
        userId = co_await m_store.read(QStringLiteral("userId"));
    } catch (...) {
        // Kept for later, since the list may be gone by now and that has to be checked before the
        // error is delivered to it.
        readError = std::current_exception();
    }
    if (!list)
        co_return;
    if (readError) {
        list->fail(describeError(readError), readError);
        co_return;
    }
    if (!userId) {
        const QString noUser = QStringLiteral("No user Id");
        list->fail(noUser, std::make_exception_ptr(Exception(noUser)));
        co_return;
    }
    // The watch call awaits nothing, so an error from building or starting the query has to reach
    // the caller through the list.
    try {
        list->follow(m_database->watch(userMatchesQuery(*userId, type, limit)), pairsOf());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        list->fail(describeError(error), error);
    }
}

SelectQuery MatchRepository::userMatchesQuery(const QString &userId, MatchesFilterType type,
                                              qint64 limit) const
{
    const MatchTable &matches = m_database->match();
    const SqlExpression owned = matches.column(QStringLiteral("user")).equals(userId);
    const SqlExpression joined = joinedListHolds(matches.column(QStringLiteral("joined")), userId);
    SelectQuery query = matchesWithGames();
    // For a user who owns match 1 and has joined match 2, all gives both, created gives 1 and
    // joined gives 2.
    switch (type) {
    case MatchesFilterType::all:
        query.where(owned || joined);
        break;
    case MatchesFilterType::created:
        query.where(owned);
        break;
    case MatchesFilterType::joined:
        query.where(joined);
        break;
    }
    query.orderBy(matches.column(QStringLiteral("date")), SelectQuery::Order::descending).limit(limit);
    return query;
}

QCoro::Task<MatchWithGame> MatchRepository::getMatchWithGame(QString id)
{
    // The pair needs both rows, so a cached match whose game is missing also leads to a fetch. The
    // age of the row is not looked at here.
    if (const std::optional<MatchWithGame> cached = co_await cachedPair(id))
        co_return *cached;
    const Match fetched = co_await m_service.getMatch(id);
    // The game is stored first, as the read below joins the two tables and finds nothing without
    // it.
    co_await m_games.getGameById(fetched.game);
    co_await m_database->upsert(m_database->match(), matchToCompanion(fetched));
    if (const std::optional<MatchWithGame> stored = co_await cachedPair(id))
        co_return *stored;
    throw Exception(QStringLiteral("Failed to load match data even after fetching from remote."));
}

LiveList<MatchWithGame> *MatchRepository::watchMatchWithGameById(QString id, QObject *parent)
{
    auto *list = new LiveMatches(parent);
    followSelected(QPointer<LiveMatches>(list), id);
    return list;
}

QCoro::Task<> MatchRepository::followSelected(QPointer<LiveMatches> list, QString id)
{
    std::exception_ptr loadError;
    try {
        // Called for its effect of filling the cache; the pair itself is delivered by the watch
        // below.
        co_await getMatchWithGame(id);
    } catch (...) {
        loadError = std::current_exception();
    }
    if (!list)
        co_return;
    if (loadError) {
        list->fail(describeError(loadError), loadError);
        co_return;
    }
    SelectQuery query = matchesWithGames();
    query.where(idIs(id));
    const LiveMatches::Mapper pairs = pairsOf();
    list->follow(m_database->watch(query), [pairs](const QueryResult &result) {
        const QList<MatchWithGame> found = pairs(result);
        // Once the match is deleted the query gives 0 pairs, and the throw turns that delivery
        // into an error instead of an empty list.
        if (found.size() != 1)
            throw StateError(QStringLiteral("Expected exactly one element, but got %1").arg(found.size()));
        return found;
    });
}

QCoro::Task<qint64> MatchRepository::deleteMatches()
{
    return m_database->managers().match().deleteRows();
}

QCoro::Task<std::optional<MatchWithGame>> MatchRepository::cachedPair(QString id)
{
    SelectQuery query = matchesWithGames();
    query.where(idIs(id)).limit(1);
    const QList<MatchWithGame> pairs = pairsOf()(co_await m_database->select(query));
    if (pairs.isEmpty())
        co_return std::nullopt;
    co_return pairs.first();
}

QCoro::Task<std::optional<MatchData>> MatchRepository::cachedMatch(QString id)
{
    const MatchTable &matches = m_database->match();
    SelectQuery query(matches);
    query.where(idIs(id)).limit(1);
    const QList<MatchData> rows = matches.mapRows(co_await m_database->select(query));
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// The base of the pair queries. As an inner join it leaves out a match whose game has no row.
SelectQuery MatchRepository::matchesWithGames() const
{
    const MatchTable &matches = m_database->match();
    const GameTable &games = m_database->game();
    SelectQuery query(matches);
    query.innerJoin(games,
                    games.column(QStringLiteral("id")).equalsColumn(matches.column(QStringLiteral("game"))));
    return query;
}

SqlExpression MatchRepository::idIs(const QString &id) const
{
    return m_database->match().column(QStringLiteral("id")).equals(id);
}

LiveList<MatchWithGame>::Mapper MatchRepository::pairsOf() const
{
    // The tables are captured as copies, so the mapper does not refer to this object when it runs
    // later. Both lists are read from the same joined rows, which is why index i in one belongs to
    // index i in the other.
    return [matches = m_database->match(), games = m_database->game()](const QueryResult &result) {
        const QList<MatchData> matchRows = matches.mapRows(result);
        const QList<GameData> gameRows = games.mapRows(result);
        QList<MatchWithGame> pairs;
        pairs.reserve(matchRows.size());
        for (qsizetype i = 0; i < matchRows.size(); ++i)
            pairs.append(MatchWithGame{matchRows.at(i), gameRows.at(i)});
        return pairs;
    };
}
