#pragma once

#include "cache/records/match_with_game.h"
#include "models/enumerations.h"
#include "state/shared_records.h"

#include <optional>

// One tab of the match list: the user's matches of one filter type with their games.
// Equality over all four fields; the list compares by delivery (SharedRecords).
struct LoadedMatches {
    struct Changes {
        std::optional<bool> hasReachesMax = std::nullopt;
        std::optional<BlocStatus> status = std::nullopt;
        std::optional<SharedRecords<MatchWithGame>> matches = std::nullopt;
    };

    MatchesFilterType type = MatchesFilterType::all;
    // The list is shorter than its live query's limit.
    bool hasReachesMax = false;
    BlocStatus status = BlocStatus::initial;
    // Newest match date first.
    SharedRecords<MatchWithGame> matches;

    static LoadedMatches fresh(MatchesFilterType type)
    {
        return LoadedMatches{type, false, BlocStatus::initial, {}};
    }

    // The type is never changed.
    LoadedMatches copyWith(Changes changes) const;
    bool operator==(const LoadedMatches &) const = default;
};
