#pragma once

#include "models/enumerations.h"

#include <QString>

// The events of PlatformGameMatchesBloc.
struct PlatformGameMatchesEvent {};

// Asks for the next page of one game's matches on one platform.
struct LoadPlatformGameMatches : PlatformGameMatchesEvent {
    PlatformId platform = PlatformId::pc;
    // The game's service id.
    QString game;
};

struct RestorePlatformGameMatches : PlatformGameMatchesEvent {};
