#pragma once

#include "api/http_client.h"
#include "core/secure_store.h"
#include "models/game.h"
#include "models/rawg_game.h"

#include <QCoroTask>

// The service's "/games" endpoints, plus the game search screen's two static
// operations (recommendations through MatchService, text search through
// RawgService). Every call copies what it needs before its first suspension.
class GamesService {
public:
    explicit GamesService(HttpClientOptions options = {});

    QString apiUrl() const;

    // Fails with the MapError {"error": true, "message": "NETWORK_ERROR"}, whatever the cause.
    QCoro::Task<Game> getGameInfoById(QString id) const;
    QCoro::Task<QList<Game>> getGamesByIds(QStringList ids) const;
    // A TypeError when the match service answers its failure map or anything but an array.
    static QCoro::Task<QList<MinimalGame>> getRecomendations(qint64 platformId);
    // platforms: the platform's games-database id in decimal.
    static QCoro::Task<QList<TinyRawgGame>> searchGames(QString platforms, QString text);

    const HttpClient &httpClient() const { return m_client; }

private:
    SecureStore m_store;
    HttpClient m_client;
};
