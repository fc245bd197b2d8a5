#pragma once

#include "api/match_service.h"
#include "cache/app_database.h"
#include "cache/games_repository.h"
#include "cache/records/match_companion.h"
#include "cache/records/match_data.h"
#include "cache/records/match_with_game.h"
#include "cache/repository_clock.h"
#include "cache/sql/live_list.h"
#include "cache/user_repository.h"
#include "core/logger.h"
#include "core/secure_store.h"
#include "models/match_requests.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

// The only writer of the "match" table. A single match is answered from the
// cache for 30 whole minutes after its last refresh and fetched otherwise;
// pages and catch-ups are stored with their owners' and games' rows first;
// live events change single columns. Every fetch goes through its one
// MatchService, whose network manager runs one thread for all of them (a
// service made per fetch would run a thread each, and a burst of invitations
// reads a match each). It must outlive its calls and the live lists it made.
class MatchRepository {
public:
    explicit MatchRepository(AppDatabase &database, RepositoryClock clock = {});

    QCoro::Task<MatchData> getMatchById(QString id);
    // Stores the record as it comes: no owner or game row is fetched.
    QCoro::Task<qint64> createOrUpdateMatch(MatchCompanion record);
    // Adds the user to the joined list of a cached match (once: a user
    // already listed changes nothing and gives 0); fails when the match is
    // not cached. Answers the number of rows changed.
    QCoro::Task<qint64> joinUser(QString matchId, QString userId);
    QCoro::Task<qint64> updateMatchStatus(QString matchId, MatchStatus status);
    QCoro::Task<qint64> deleteMatch(QString matchId);
    // The matches that changed since `date`, stored with their owners and games.
    QCoro::Task<> syncFromDate(Moment date);
    // Fetches the owners missing from the cache and then the missing games
    // (one request each, repeated ids once), then writes every record in one
    // transaction.
    QCoro::Task<> insertOrUpdateMany(QList<MatchCompanion> records);
    // One page of the signed-in user's matches as the filter asks, stored.
    QCoro::Task<> updateData(MatchesFilter filter);
    // The signed-in user's matches of the filter's type with their games,
    // newest date first, at most the filter's limit; only the type and the
    // limit are used. Fails with "No user Id" when no user id is stored.
    LiveList<MatchWithGame> *watchMatchesWithGame(MatchesFilter filter, QObject *parent = nullptr);
    // The match with its game, fetched and stored first when either is not
    // cached; fails with "Failed to load match data even after fetching from
    // remote." when the pair is still missing.
    QCoro::Task<MatchWithGame> getMatchWithGame(QString id);
    // One pair, delivered again at every change; a deleted match delivers an
    // error and the list keeps following.
    LiveList<MatchWithGame> *watchMatchWithGameById(QString id, QObject *parent = nullptr);
    QCoro::Task<qint64> deleteMatches();

    // The user's matches of the filter with their games, newest first, at most `limit`.
    SelectQuery userMatchesQuery(const QString &userId, MatchesFilterType type, qint64 limit) const;

private:
    using LiveMatches = LiveList<MatchWithGame>;

    QCoro::Task<MatchData> loadMatchById(QString id);
    QCoro::Task<qint64> addJoinedUser(QString matchId, QString userId);
    QCoro::Task<> syncMatches(Moment date);
    QCoro::Task<> storeMatches(QList<MatchCompanion> records);
    QCoro::Task<std::optional<MatchWithGame>> cachedPair(QString id);
    QCoro::Task<std::optional<MatchData>> cachedMatch(QString id);
    QCoro::Task<> followMatches(QPointer<LiveMatches> list, MatchesFilterType type, qint64 limit);
    QCoro::Task<> followSelected(QPointer<LiveMatches> list, QString id);
    SelectQuery matchesWithGames() const;
    SqlExpression idIs(const QString &id) const;
    LiveMatches::Mapper pairsOf() const;

    AppDatabase *m_database;
    RepositoryClock m_clock;
    MatchService m_service;
    SecureStore m_store;
    Logger m_logger;
    GamesRepository m_games;
    UserRepository m_users;
};
