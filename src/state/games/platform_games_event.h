#pragma once

#include <QtGlobal>

// The events of PlatformGamesBloc.
struct PlatformGamesEvent {};

// Lists the platforms with matches and their first games.
struct LoadPlatforms : PlatformGamesEvent {};

// Asks for the next page of one platform's games.
struct PlatformGamesFetched : PlatformGamesEvent {
    // The platform's games-database id.
    qint64 platform = 0;
};

struct RestorePlatformsGamesState : PlatformGamesEvent {};

// Asks for the next page of every listed platform.
struct FetchAllPlatforms : PlatformGamesEvent {};
