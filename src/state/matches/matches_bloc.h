#pragma once

#include "cache/match_repository.h"
#include "core/state_holder.h"
#include "core/stream_subscription.h"
#include "state/matches/match_with_game_list_model.h"
#include "state/matches/matches_event.h"
#include "state/matches/matches_state.h"

#include <QSet>
#include <QVariantMap>
#include <map>

class RepositoryManager;

// The one process-wide holder of the signed-in user's match tabs (all, created,
// joined), each fed by a live query of the cache that widens by a page at each load,
// and of the match open on screen, followed by its own live query.
class MatchesBloc : public StateHolder<MatchesState, MatchesEvent> {
    Q_OBJECT
    // The selected tab's matches.
    Q_PROPERTY(MatchWithGameListModel *matches READ matches CONSTANT)
    Q_PROPERTY(Enums::MatchesFilterType selectedType READ selectedType NOTIFY stateChanged)
    // False while the selected tab does not exist yet.
    Q_PROPERTY(bool hasSelectedTab READ hasSelectedTab NOTIFY stateChanged)
    // False once the holder was reset (no tabs at all); switching to a tab that does
    // not exist yet leaves it true.
    Q_PROPERTY(bool hasTabs READ hasTabs NOTIFY stateChanged)
    Q_PROPERTY(Enums::BlocStatus selectedTabStatus READ selectedTabStatus NOTIFY stateChanged)
    Q_PROPERTY(bool selectedTabHasReachesMax READ selectedTabHasReachesMax NOTIFY stateChanged)
    Q_PROPERTY(qint64 lastUpdate READ lastUpdate NOTIFY stateChanged)
    Q_PROPERTY(bool hasSelectedMatch READ hasSelectedMatch NOTIFY stateChanged)
    // {"match": {...}, "game": {...}}, empty while no match is selected.
    Q_PROPERTY(QVariantMap selectedMatch READ selectedMatch NOTIFY stateChanged)

public:
    // The page the list asks for at each load.
    static constexpr qint64 pageSize = 10;
    // A tab in success with matches is loaded again once its data is this old.
    static constexpr qint64 staleAfterMinutes = 6;

    explicit MatchesBloc(QObject *parent = nullptr);
    MatchesBloc(RepositoryManager &repositories, QObject *parent);
    ~MatchesBloc() override;

    // Also ends the tab and selected-match subscriptions.
    void close() override;

    MatchWithGameListModel *matches() const { return m_model; }
    MatchesFilterType selectedType() const { return state().selectedType; }
    bool hasSelectedTab() const { return state().tab(state().selectedType) != nullptr; }
    bool hasTabs() const { return !state().matchesState.isEmpty(); }
    BlocStatus selectedTabStatus() const;
    bool selectedTabHasReachesMax() const;
    qint64 lastUpdate() const { return state().lastUpdate; }
    bool hasSelectedMatch() const { return state().selectedMatch != nullptr; }
    QVariantMap selectedMatch() const;

    Q_INVOKABLE void initialState() { add(InitialState{}); }
    Q_INVOKABLE void updateFilterType(Enums::MatchesFilterType type) { add(UpdateFilterType{{}, type}); }
    // The list's scroll paging: the selected tab's next page after its last match,
    // only while that tab exists, has loaded, has not reached its end and has not
    // asked for the page after that match yet. A request without a loaded tab would
    // take the paging throttle's slot and drop the tab's own first-page load.
    Q_INVOKABLE void loadNextPage();
    Q_INVOKABLE void updateMatchStatus(const QString &matchId, Enums::MatchStatus status)
    {
        add(UpdateMatchStatus{{}, matchId, status});
    }
    Q_INVOKABLE void selectMatch(const QString &matchId) { add(SelectMatch{{}, matchId}); }
    Q_INVOKABLE void clearSelectedMatch() { add(ClearSelectedMatch{}); }
    Q_INVOKABLE void restore() { add(RestoreMatchesState{}); }

    // The filter of the next page of a tab: its type, one page, after its last match.
    static MatchesFilter nextPageOf(MatchesFilterType type, const LoadedMatches *tab);

private:
    QCoro::Task<> initState(InitialState event, Publisher publisher);
    QCoro::Task<> updateFilter(UpdateFilterType event, Publisher publisher);
    // A failed page or query marks the tab failure, stamps lastUpdate and escapes.
    QCoro::Task<> loadMatches(LoadMatches event, Publisher publisher);
    QCoro::Task<> onMatchesUpdated(OnMatchesUpdated event, Publisher publisher);
    QCoro::Task<> markMatchStatus(UpdateMatchStatus event, Publisher publisher);
    QCoro::Task<> onSelectMatch(SelectMatch event, Publisher publisher);
    QCoro::Task<> onSelectedMatchUpdated(OnSelectedMatchUpdated event, Publisher publisher);
    // Kept only while that match is still the one selected.
    QCoro::Task<> onSelectedMatchFailed(OnSelectedMatchFailed event, Publisher publisher);
    QCoro::Task<> onClearSelectedMatch(ClearSelectedMatch event, Publisher publisher);
    QCoro::Task<> restoreState(RestoreMatchesState event, Publisher publisher);

    // The tabs' data is at least staleAfterMinutes old (whole minutes on the local clock).
    bool isStale() const;
    // The page after this match was asked for since the tab was last reset, and
    // has not failed: the tab's matches may still show the page before it.
    bool pageAsked(MatchesFilterType type, const std::optional<QString> &cursor) const;
    void followTab(MatchesFilterType type, qint64 limit);
    void endSubscriptions();

    MatchRepository *m_matches;
    MatchWithGameListModel *m_model;
    // At most one live query per tab type.
    std::map<MatchesFilterType, StreamSubscription> m_tabSubscriptions;
    StreamSubscription m_selectedSubscription;
    // The id of the last SelectMatch; empty once cleared.
    QString m_selectedId;
    // Counts InitialState and RestoreMatchesState: the fresh tabs they leave are filled
    // only by live queries opened after them, for the user id stored then.
    quint64 m_resets = 0;
    // Per tab, the cursors of the pages asked for since the last reset (the first
    // page, without a cursor, is not among them: an empty tab loads it again).
    std::map<MatchesFilterType, QSet<QString>> m_askedCursors;
};
