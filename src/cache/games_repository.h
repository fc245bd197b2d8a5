#pragma once

#include "api/games_service.h"
#include "cache/app_database.h"
#include "cache/records/game_companion.h"
#include "cache/records/game_data.h"
#include "cache/repository_clock.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

// The cached games that matches refer to. A game row is never refreshed: once
// cached it is answered whatever its age, until logout empties the table.
// Every read fetches through the service the repository was given, one
// network thread for all of them. It must outlive its calls.
class GamesRepository {
public:
    GamesRepository(AppDatabase &database, GamesService service, RepositoryClock clock = {});

    QCoro::Task<GameData> getGameById(QString id);
    // The rows of the ids, in the database's order; only the ids without a
    // row are fetched, and ids the service did not return are absent.
    QCoro::Task<QList<GameData>> getGamesByIds(QStringList ids);
    // Writes every record in one transaction: all of them or none.
    QCoro::Task<> insertOrUpdateMany(QList<GameCompanion> companions);
    QCoro::Task<qint64> createOrUpdateGame(GameCompanion companion);
    QCoro::Task<qint64> deleteAllGames();

private:
    QCoro::Task<QList<GameData>> cachedGames(QStringList ids);
    QCoro::Task<GameData> cachedGame(QString id);

    AppDatabase *m_database;
    GamesService m_service;
    RepositoryClock m_clock;
};
