/*
 * Builds the next room state by copying the current one and overwriting just the fields a change
 * carries; withStatus goes through the same merge, while fresh starts from the defaults.
 */
#include "call/livekit_state.h"

LivekitState LivekitState::copyWith(Changes changes) const
{
    LivekitState next = *this;
    if (changes.room)
        next.room = std::move(changes.room);
    if (changes.listener)
        next.listener = std::move(changes.listener);
    // An engaged but empty list replaces the tiles with none; an absent one keeps the old tiles.
    if (changes.participantTracks)
        next.participantTracks = std::move(*changes.participantTracks);
    if (changes.audioTrack)
        next.audioTrack = std::move(changes.audioTrack);
    if (changes.localVideoTrack)
        next.localVideoTrack = std::move(changes.localVideoTrack);
    if (changes.status)
        next.status = *changes.status;
    return next;
}

LivekitState LivekitState::fresh(LiveKitStatus status)
{
    LivekitState state;
    state.status = status;
    return state;
}

LivekitState LivekitState::withStatus(LiveKitStatus status) const
{
    Changes changes;
    changes.status = status;
    return copyWith(std::move(changes));
}
