#pragma once

#include "state/matches/loaded_matches.h"

#include <QList>
#include <memory>
#include <optional>

// Why the selected match could not be loaded.
struct SelectedMatchFailure {
    QString matchId;
    // The service answered that no such match exists.
    bool missing = false;
    bool operator==(const SelectedMatchFailure &) const = default;
};

// The signed-in user's match tabs and the match open on screen. Equality over all
// fields; the selected match compares by delivery, as the tabs' lists do.
struct MatchesState {
    using SelectedMatch = std::shared_ptr<const MatchWithGame>;

    struct Changes {
        std::optional<QList<LoadedMatches>> matchesState = std::nullopt;
        std::optional<MatchesFilterType> selectedType = std::nullopt;
        std::optional<qint64> lastUpdate = std::nullopt;
        std::optional<SelectedMatch> selectedMatch = std::nullopt;
        std::optional<SelectedMatchFailure> selectedMatchFailure = std::nullopt;
    };

    // At most one tab per type, in the order they were added.
    QList<LoadedMatches> matchesState;
    MatchesFilterType selectedType = MatchesFilterType::all;
    // Local-clock milliseconds since the Unix epoch of the last tab delivery or failed
    // load, for all tabs together; 0 = never.
    qint64 lastUpdate = 0;
    // None while no match is selected, and while a selection is being replaced.
    SelectedMatch selectedMatch;
    // The last selection's failed load; none while a selection loads or shows.
    std::optional<SelectedMatchFailure> selectedMatchFailure;

    // The tab of that type, or none.
    const LoadedMatches *tab(MatchesFilterType type) const;

    // clearSelectedMatch drops the selected match and its failure whatever the changes say.
    MatchesState copyWith(Changes changes, bool clearSelectedMatch = false) const;
    bool operator==(const MatchesState &) const = default;
};
