/*
 * Makes changed copies of the state: one call replaces the platforms and keeps listFailed, the
 * other changes only that flag.
 */
#include "state/games/platform_games_state.h"

PlatformGamesState PlatformGamesState::copyWith(QList<PlatformGamesModel> platformsGames,
                                                std::optional<qint64> lastUpdate) const
{
    // Without a given time the present one stays; a given 0 does replace it.
    return PlatformGamesState{std::move(platformsGames), lastUpdate.value_or(this->lastUpdate), listFailed};
}

PlatformGamesState PlatformGamesState::withListFailed(bool failed) const
{
    PlatformGamesState copy = *this;
    copy.listFailed = failed;
    return copy;
}
