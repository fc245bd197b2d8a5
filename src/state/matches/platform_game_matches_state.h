#pragma once

#include "models/enumerations.h"
#include "models/match.h"

#include <QList>
#include <optional>

// The matches of one game on one platform, for the game page. Equality over all three
// fields.
struct PlatformGameMatchesState {
    struct Changes {
        std::optional<QList<Match>> gameMatches = std::nullopt;
        std::optional<bool> hasReachedMax = std::nullopt;
    };

    // In the service's order, page after page.
    QList<Match> gameMatches;
    bool hasReachedMax = false;
    BlocStatus status = BlocStatus::initial;

    PlatformGameMatchesState copyWith(BlocStatus status) const;
    PlatformGameMatchesState copyWith(BlocStatus status, Changes changes) const;
    bool operator==(const PlatformGameMatchesState &) const = default;
};
