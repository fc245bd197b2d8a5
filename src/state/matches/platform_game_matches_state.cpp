/*
 * Builds changed copies of the game page's match state; the status must be given each time, while
 * other fields carry over unless changed.
 */
#include "state/matches/platform_game_matches_state.h"

PlatformGameMatchesState PlatformGameMatchesState::copyWith(BlocStatus status, Changes changes) const
{
    return PlatformGameMatchesState{changes.gameMatches.value_or(gameMatches),
                                    changes.hasReachedMax.value_or(hasReachedMax), status};
}

PlatformGameMatchesState PlatformGameMatchesState::copyWith(BlocStatus status) const
{
    return copyWith(status, Changes{});
}
