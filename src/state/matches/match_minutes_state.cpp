/*
 * Copies the minutes state, keeping the present value when none is given.
 */
#include "state/matches/match_minutes_state.h"

MatchMinutesState MatchMinutesState::copyWith(std::optional<int> minutes) const
{
    return MatchMinutesState{minutes.value_or(this->minutes)};
}
