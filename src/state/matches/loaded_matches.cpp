/*
 * Copies a tab's state with the given changes, keeping its filter type and every unset field.
 */
#include "state/matches/loaded_matches.h"

LoadedMatches LoadedMatches::copyWith(Changes changes) const
{
    return LoadedMatches{type, changes.hasReachesMax.value_or(hasReachesMax), changes.status.value_or(status),
                         changes.matches.value_or(matches)};
}
