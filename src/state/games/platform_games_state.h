#pragma once

#include "models/game.h"

#include <QList>
#include <optional>

// For every platform with matches, its games carousel. Equality over both fields.
struct PlatformGamesState {
    // One per platform, in the service's order.
    QList<PlatformGamesModel> platformsGames;
    // Local-clock milliseconds since the Unix epoch of the last per-platform page; 0 = never.
    qint64 lastUpdate = 0;

    PlatformGamesState copyWith(QList<PlatformGamesModel> platformsGames,
                                std::optional<qint64> lastUpdate = std::nullopt) const;
    bool operator==(const PlatformGamesState &) const = default;
};
