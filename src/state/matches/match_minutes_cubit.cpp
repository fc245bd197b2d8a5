/*
 * Sets the chosen minutes or puts the initial 30 back, each by publishing a changed copy of the
 * state.
 */
#include "state/matches/match_minutes_cubit.h"

MatchMinutesCubit::MatchMinutesCubit(QObject *parent)
    : StateHolder(MatchMinutesState{}, parent)
{
}

void MatchMinutesCubit::updateMinutes(int value)
{
    publish(state().copyWith(value));
}

void MatchMinutesCubit::restoreMinutes()
{
    publish(state().copyWith(MatchMinutesState::initialMinutes));
}
