#include "state/games/platform_games_state.h"

PlatformGamesState PlatformGamesState::copyWith(QList<PlatformGamesModel> platformsGames,
                                                std::optional<qint64> lastUpdate) const
{
    return PlatformGamesState{std::move(platformsGames), lastUpdate.value_or(this->lastUpdate)};
}
