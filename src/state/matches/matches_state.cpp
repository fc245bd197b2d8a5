/*
 * Finds a tab by its type and builds changed copies of the match state, leaving the original
 * untouched.
 */
#include "state/matches/matches_state.h"

#include <algorithm>

const LoadedMatches *MatchesState::tab(MatchesFilterType type) const
{
    const auto found = std::find_if(matchesState.cbegin(), matchesState.cend(),
                                    [type](const LoadedMatches &tab) { return tab.type == type; });
    // The pointer leads into matchesState and holds only while that list is neither changed nor
    // destroyed.
    return found == matchesState.cend() ? nullptr : &*found;
}

MatchesState MatchesState::copyWith(Changes changes, bool clearSelectedMatch) const
{
    // A field left out of the changes keeps its value, so a failure can be removed only through
    // clearSelectedMatch.
    return MatchesState{changes.matchesState.value_or(matchesState),
                        changes.selectedType.value_or(selectedType), changes.lastUpdate.value_or(lastUpdate),
                        clearSelectedMatch ? SelectedMatch() : changes.selectedMatch.value_or(selectedMatch),
                        clearSelectedMatch ? std::nullopt
                                           : (changes.selectedMatchFailure ? changes.selectedMatchFailure
                                                                           : selectedMatchFailure)};
}
