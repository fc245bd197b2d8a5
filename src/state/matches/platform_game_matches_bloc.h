#pragma once

#include "api/match_service.h"
#include "core/state_holder.h"
#include "state/matches/match_list_model.h"
#include "state/matches/platform_game_matches_event.h"
#include "state/matches/platform_game_matches_state.h"

// The process-wide holder of the game page's matches: one game on one platform, paged
// straight from the service. It does not record which game its list belongs to; the
// game page resets it when it closes.
class PlatformGameMatchesBloc : public StateHolder<PlatformGameMatchesState, PlatformGameMatchesEvent> {
    Q_OBJECT
    Q_PROPERTY(MatchListModel *gameMatches READ gameMatches CONSTANT)
    Q_PROPERTY(bool hasReachedMax READ hasReachedMax NOTIFY stateChanged)
    Q_PROPERTY(Enums::BlocStatus status READ status NOTIFY stateChanged)

public:
    // A service page holds at most this many matches; a shorter one is the last.
    static constexpr qsizetype pageSize = 20;

    explicit PlatformGameMatchesBloc(QObject *parent = nullptr);

    MatchListModel *gameMatches() const { return m_model; }
    bool hasReachedMax() const { return state().hasReachedMax; }
    BlocStatus status() const { return state().status; }

    // The platform as its games-database id; an id outside the catalogue is refused
    // with a debug line.
    Q_INVOKABLE void load(qint64 platform, const QString &game);
    Q_INVOKABLE void restore();

private:
    // A failed page publishes failure, keeps the list and escapes.
    QCoro::Task<> loadPage(LoadPlatformGameMatches event, Publisher publisher);
    QCoro::Task<> restoreState(RestorePlatformGameMatches event, Publisher publisher);

    MatchService m_service;
    MatchListModel *m_model;
    // Counts the resets; a page asked for before the last reset is not published.
    quint64 m_resets = 0;
    // The resets asked for until now, and until the latest page was asked for:
    // an ask the throttle held back until after a reset was asked for is
    // dropped, not loaded into the list of whatever page comes next.
    quint64 m_resetsAsked = 0;
    quint64 m_resetsAskedBeforeLatestPage = 0;
};
