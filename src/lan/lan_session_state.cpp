/*
 * Builds a changed copy of a session state by overlaying the fields that are set on the old
 * values; the original stays as it was.
 */
#include "lan/lan_session_state.h"

LanSessionState LanSessionState::copyWith(LanConnectionState newState, Changes changes) const
{
    LanSessionState copy = *this;
    copy.state = newState;
    if (changes.ip)
        copy.ip = std::move(changes.ip);
    // An empty list counts as given and clears the peers; only an unset optional keeps them.
    if (changes.peers)
        copy.peers = std::move(*changes.peers);
    if (changes.error)
        copy.error = std::move(changes.error);
    if (changes.matchId)
        copy.matchId = std::move(changes.matchId);
    if (changes.statusMessage)
        copy.statusMessage = std::move(changes.statusMessage);
    return copy;
}

LanSessionState LanSessionState::copyWith(LanConnectionState newState) const
{
    return copyWith(newState, Changes());
}
