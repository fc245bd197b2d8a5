#pragma once

#include "models/game.h"

#include <QList>
#include <optional>

// For every platform with matches, its games carousel. Equality over every field.
struct PlatformGamesState {
    // One per platform, in the service's order.
    QList<PlatformGamesModel> platformsGames;
    // Local-clock milliseconds since the Unix epoch of the last per-platform page; 0 = never.
    qint64 lastUpdate = 0;
    // The last list of platforms asked for failed, whichever way: refused,
    // failed or timed out. A new list, or a new request for one, clears it.
    bool listFailed = false;

    PlatformGamesState copyWith(QList<PlatformGamesModel> platformsGames,
                                std::optional<qint64> lastUpdate = std::nullopt) const;
    PlatformGamesState withListFailed(bool failed) const;
    bool operator==(const PlatformGamesState &) const = default;
};
