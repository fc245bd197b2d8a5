#pragma once

#include "cache/records/match_with_game.h"
#include "models/enumerations.h"
#include "models/match_requests.h"

#include <QList>
#include <QString>

// The events of MatchesBloc.
struct MatchesEvent {};

// Three fresh tabs (all, created, joined) with the all tab selected.
struct InitialState : MatchesEvent {};

// Selects a tab, adding and loading it as needed.
struct UpdateFilterType : MatchesEvent {
    MatchesFilterType type = MatchesFilterType::all;
};

// Loads the next page of the filter's tab and widens its live query.
struct LoadMatches : MatchesEvent {
    MatchesFilter filter;
};

// A delivery of a tab's live query; sent only by the holder itself.
struct OnMatchesUpdated : MatchesEvent {
    MatchesFilterType type = MatchesFilterType::all;
    QList<MatchWithGame> matches;
    qint64 limit = 0;
    // The holder's reset count when the subscription opened; a delivery of a
    // subscription opened before the last reset fills no tab.
    quint64 resets = 0;
};

// Marks a match with a new status in every tab, without touching the cache.
struct UpdateMatchStatus : MatchesEvent {
    QString matchId;
    MatchStatus status = MatchStatus::waiting;
};

// Follows one match with its game as the selected match.
struct SelectMatch : MatchesEvent {
    QString matchId;
};

// A delivery of the selected match's live query; sent only by the holder itself.
struct OnSelectedMatchUpdated : MatchesEvent {
    MatchWithGame match;
};

// The selected match's live query failed; sent only by the holder itself.
struct OnSelectedMatchFailed : MatchesEvent {
    QString matchId;
    // The service answered that no such match exists.
    bool missing = false;
};

struct ClearSelectedMatch : MatchesEvent {};

// No tabs, the all tab selected, never updated; the selected match and the live
// queries stay.
struct RestoreMatchesState : MatchesEvent {};
