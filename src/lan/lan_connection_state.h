#pragma once

#include "models/enumerations.h"

// The seven transient phases of the virtual LAN, in which a session is
// neither up nor down.
inline bool isLanInProgress(LanConnectionState state)
{
    switch (state) {
    case LanConnectionState::initializing:
    case LanConnectionState::extractingBinary:
    case LanConnectionState::startingDaemon:
    case LanConnectionState::authenticating:
    case LanConnectionState::connecting:
    case LanConnectionState::waitingForNetwork:
    case LanConnectionState::disconnecting:
        return true;
    default:
        return false;
    }
}
