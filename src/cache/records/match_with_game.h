#pragma once

#include "cache/records/game_data.h"
#include "cache/records/match_data.h"

// A match row with the game row it refers to, for the match lists and the
// selected match.
struct MatchWithGame {
    MatchData match;
    GameData game;
};
