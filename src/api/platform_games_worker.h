#pragma once

#include "models/game.h"

#include <QCoroTask>
#include <QVariantMap>

// Fetches one page of the games that have matches on a platform from a
// short-lived thread with its own HTTP client (no request logger). The thread
// reads neither the configuration nor the secure store: everything travels
// in the argument map {"platformId", "page", "limit", "token", "baseUrl"}.
class PlatformGamesWorker {
public:
    // Fails with a plain Exception whose message is the error's text.
    static QCoro::Task<QList<PlatformGame>> run(QVariantMap arguments);

private:
    static QList<PlatformGame> fetchGames(const QVariantMap &arguments);
};
