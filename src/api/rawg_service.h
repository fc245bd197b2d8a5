#pragma once

#include "api/http_client.h"
#include "models/rawg_game.h"

#include <QCoroTask>

// The RAWG games database: text search within a platform and a platform's
// online games, six hits at a time, image addresses turned into their
// 600 x 400 crops. No bearer; the key travels as the query value "key",
// which the request logger masks.
class RawgService {
public:
    explicit RawgService(HttpClientOptions options = {});

    // The configuration value "RAWG_API_KEY", read at each call.
    QString apiKey() const;

    QCoro::Task<QList<TinyRawgGame>> searchGames(QString text, QString platforms) const;
    QCoro::Task<QList<TinyRawgGame>> getPlatformGames(QString platforms) const;

    const HttpClient &httpClient() const { return m_client; }

private:
    HttpClient m_client;
};
