/*
 * Makes a state from the given list, which replaces the old one entirely.
 */
#include "state/matches/match_users_state.h"

MatchUsersState MatchUsersState::copyWith(QList<ChatUser> users) const
{
    return MatchUsersState{std::move(users)};
}
