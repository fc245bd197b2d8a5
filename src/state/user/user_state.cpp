/*
 * Both functions build a new state and leave the old one untouched: one starts from the defaults
 * and carries over the room alone, the other lays the given changes over a full copy.
 */
#include "state/user/user_state.h"

UserState UserState::signedOut(QString chatRoom)
{
    UserState state;
    state.chatRoom = std::move(chatRoom);
    return state;
}

UserState UserState::copyWith(Changes changes) const
{
    UserState copy = *this;
    // The old value stays only where the change is absent; a present but empty text still
    // overwrites, so a chatRoom change of "" clears the room.
    copy.loadedUser = changes.loadedUser.value_or(loadedUser);
    copy.name = changes.name.value_or(name);
    copy.email = changes.email.value_or(email);
    copy.username = changes.username.value_or(username);
    copy.platforms = changes.platforms.value_or(platforms);
    copy.image = changes.image.value_or(image);
    copy.thumb = changes.thumb.value_or(thumb);
    copy.id = changes.id.value_or(id);
    copy.availability = changes.availability.value_or(availability);
    copy.chatRoom = changes.chatRoom.value_or(chatRoom);
    copy.subscriptionStatus = changes.subscriptionStatus.value_or(subscriptionStatus);
    copy.status = BlocStatus::initial;
    copy.confirmed = changes.confirmed.value_or(confirmed);
    return copy;
}
