/*
 * Builds changed copies of a friendships state: a field left unset in the changes keeps its
 * present value, while the status is always given.
 */
#include "state/friendships/friendships_state.h"

FriendshipsState FriendshipsState::copyWith(BlocStatus status) const
{
    return copyWith(status, Changes{});
}

FriendshipsState FriendshipsState::copyWith(BlocStatus status, Changes changes) const
{
    return FriendshipsState{changes.hasReachedMax.value_or(hasReachedMax), status,
                            changes.friendshipsUsers.value_or(friendshipsUsers), changes.page.value_or(page)};
}
