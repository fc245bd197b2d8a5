#pragma once

#include "core/state_holder.h"
#include "state/matches/match_minutes_state.h"

// Keeps the create-match form's duration across forms and sign-ins: the minutes
// picker sets it, the form reads it when it submits and restores it after a match
// was created. Logout leaves it as it is.
class MatchMinutesCubit : public StateHolder<MatchMinutesState> {
    Q_OBJECT
    Q_PROPERTY(int minutes READ minutes NOTIFY stateChanged)

public:
    explicit MatchMinutesCubit(QObject *parent = nullptr);

    int minutes() const { return state().minutes; }

    // Any integer is accepted; the picker offers 5 to 60 in steps of 5.
    Q_INVOKABLE void updateMinutes(int value);
    Q_INVOKABLE void restoreMinutes();
};
