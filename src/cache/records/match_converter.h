#pragma once

#include "cache/records/match_companion.h"
#include "models/match.h"

// The match-table record of a whole match as the service sends it. Every
// column but `lastUpdated` and `updatedAt` is present (the tournament also
// when the match has none, so that an update clears an earlier one): a new
// row takes the current time as its stamp, an existing row keeps its stamp.
MatchCompanion matchToCompanion(const Match &match);
