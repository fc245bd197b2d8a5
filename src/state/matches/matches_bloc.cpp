/*
 * Keeps the match tabs and the selected match up to date by turning calls and live query
 * deliveries into events, handled by the coroutines registered in the constructor. A tab fills in
 * two steps: loadMatches has the repository cache a page, then followTab opens a wider live query
 * whose deliveries come back as OnMatchesUpdated. Each published change refills the list model
 * from the selected tab. The reset count and the asked cursors, shared by the handlers, keep out
 * deliveries from before a reset and repeated pages. The selected match has its own subscription
 * and id, apart from the tabs.
 */
#include "state/matches/matches_bloc.h"

#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"
#include "state/live_list_stream.h"
#include "state/state_log.h"

namespace {

QList<LoadedMatches> freshTabs()
{
    return {LoadedMatches::fresh(MatchesFilterType::all), LoadedMatches::fresh(MatchesFilterType::created),
            LoadedMatches::fresh(MatchesFilterType::joined)};
}

// The tab's matches with the match of that id given a new status; the same list when
// no entry has that id.
SharedRecords<MatchWithGame> withStatus(const SharedRecords<MatchWithGame> &matches, const QString &matchId,
                                        MatchStatus status)
{
    // Changes a copy, so the list held by the current state stays as it was.
    QList<MatchWithGame> changed = matches.items();
    bool found = false;
    for (MatchWithGame &entry : changed) {
        if (entry.match.id == matchId) {
            entry = MatchWithGame{entry.match.copyWith(status), entry.game};
            found = true;
        }
    }
    // Handing back the original when nothing matched keeps the tab equal to its former self, as
    // lists compare by delivery.
    return found ? SharedRecords<MatchWithGame>(std::move(changed)) : matches;
}

// The service's "no such match": a 404 to the match's own address.
bool isMissingMatch(const std::exception_ptr &error)
{
    // An exception_ptr can only be examined by throwing it again, so the pointer must not be null.
    // Failures other than HttpFailure count as not missing.
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return failure.status() == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

MatchesBloc::MatchesBloc(QObject *parent)
    : MatchesBloc(RepositoryManager::instance(), parent)
{
}

MatchesBloc::MatchesBloc(RepositoryManager &repositories, QObject *parent)
    : StateHolder(MatchesState{}, parent)
    , m_matches(&repositories.match)
    , m_model(new MatchWithGameListModel(this))
{
    on(&MatchesBloc::initState);
    on(&MatchesBloc::updateFilter);
    on(&MatchesBloc::loadMatches, EventTransformer::throttleKeepingLatest);
    on(&MatchesBloc::onMatchesUpdated);
    on(&MatchesBloc::markMatchStatus);
    on(&MatchesBloc::onSelectMatch);
    on(&MatchesBloc::onSelectedMatchUpdated);
    on(&MatchesBloc::onSelectedMatchFailed);
    on(&MatchesBloc::onClearSelectedMatch);
    on(&MatchesBloc::restoreState);
    // Runs at each state change, a mere switch of tab included. Without a selected tab the model
    // is emptied, so no rows of the former tab remain.
    connect(this, &StateHolderBase::stateChanged, this, [this] {
        const LoadedMatches *tab = state().tab(state().selectedType);
        m_model->setMatches(tab ? tab->matches.items() : QList<MatchWithGame>());
    });
}

MatchesBloc::~MatchesBloc()
{
    // The query callbacks capture this, so they are ended while the members they use still exist.
    endSubscriptions();
}

void MatchesBloc::close()
{
    // Ended before the base closes, so the live queries add no events to a closed holder.
    endSubscriptions();
    StateHolder::close();
}

void MatchesBloc::endSubscriptions()
{
    m_tabSubscriptions.clear();
    m_selectedSubscription.cancel();
}

BlocStatus MatchesBloc::selectedTabStatus() const
{
    const LoadedMatches *tab = state().tab(state().selectedType);
    return tab ? tab->status : BlocStatus::initial;
}

bool MatchesBloc::selectedTabHasReachesMax() const
{
    const LoadedMatches *tab = state().tab(state().selectedType);
    return tab && tab->hasReachesMax;
}

QVariantMap MatchesBloc::selectedMatch() const
{
    return state().selectedMatch ? MatchWithGameListModel::toMap(*state().selectedMatch) : QVariantMap();
}

void MatchesBloc::loadNextPage()
{
    const LoadedMatches *tab = state().tab(state().selectedType);
    // A tab in failure is not retried by scrolling; selecting it again through updateFilter queues
    // its load.
    if (!tab || tab->status != BlocStatus::success || tab->hasReachesMax) {
        return;
    }
    const MatchesFilter filter = nextPageOf(state().selectedType, tab);
    // The status stays success while a page is being fetched, so this check is what stops further
    // scrolling from asking for the same page.
    if (pageAsked(filter.type, filter.cursor)) {
        return;
    }
    add(LoadMatches{{}, filter});
}

// A tab of 20 matches ending with id "m20" gives limit 10 and cursor "m20". A null or empty tab
// gives no cursor, which means the first page.
MatchesFilter MatchesBloc::nextPageOf(MatchesFilterType type, const LoadedMatches *tab)
{
    MatchesFilter filter;
    filter.type = type;
    filter.limit = pageSize;
    if (tab && !tab->matches.isEmpty()) {
        filter.cursor = tab->matches.items().last().match.id;
    }
    return filter;
}

bool MatchesBloc::pageAsked(MatchesFilterType type, const std::optional<QString> &cursor) const
{
    const auto found = m_askedCursors.find(type);
    return cursor && found != m_askedCursors.end() && found->second.contains(*cursor);
}

bool MatchesBloc::isStale() const
{
    // Integer division drops the started minute: 359999 ms gives 5 and is not stale, 360000 ms
    // gives 6 and is. A lastUpdate of 0 counts as stale, since the age is then the whole time
    // since the epoch.
    const qint64 ageMinutes = (nowMilliseconds() - state().lastUpdate) / 60000;
    return ageMinutes >= staleAfterMinutes;
}

QCoro::Task<> MatchesBloc::initState(InitialState, Publisher publisher)
{
    // Deliveries that carry the former count are dropped by onMatchesUpdated, so old queries
    // cannot fill the fresh tabs. The cursors are forgotten with them, or the same pages could not
    // be asked for again.
    ++m_resets;
    m_askedCursors.clear();
    publisher.publish(
        publisher.state().copyWith({.matchesState = freshTabs(), .selectedType = MatchesFilterType::all}));
    co_return;
}

QCoro::Task<> MatchesBloc::updateFilter(UpdateFilterType event, Publisher publisher)
{
    publisher.publish(publisher.state().copyWith({.selectedType = event.type}));
    // The tab is copied because the pointer leads into the current state, which a later publish
    // replaces.
    const LoadedMatches *existing = publisher.state().tab(event.type);
    const LoadedMatches tab = existing ? *existing : LoadedMatches::fresh(event.type);
    if (tab.status != BlocStatus::success || tab.matches.isEmpty() || isStale()) {
        add(LoadMatches{{}, nextPageOf(event.type, &tab)});
    }
    // loadMatches gives up on a type that has no tab, so a missing one is added to the state here.
    if (!existing) {
        QList<LoadedMatches> tabs = publisher.state().matchesState;
        tabs << tab;
        publisher.publish(publisher.state().copyWith({.matchesState = tabs}));
    }
    co_return;
}

QCoro::Task<> MatchesBloc::loadMatches(LoadMatches event, Publisher publisher)
{
    const MatchesFilter filter = event.filter;
    const LoadedMatches *found = publisher.state().tab(filter.type);
    // A held-back ask may carry a cursor that an earlier page used already: loaded
    // again, that page would widen the tab's query past what the cache holds, and
    // the tab would end there.
    if (!found || found->hasReachesMax || pageAsked(filter.type, filter.cursor)) {
        co_return;
    }
    // A copy, as the state may be replaced during the wait below and the pointer would then
    // dangle.
    const LoadedMatches loaded = *found;
    MatchRepository *matches = m_matches;
    // Noted before the wait, so a second ask for this page is turned away while the first is still
    // running.
    if (filter.cursor) {
        m_askedCursors[filter.type].insert(*filter.cursor);
    }
    const quint64 resets = m_resets;
    try {
        // A tab past its first page also caches the service's page after its cursor;
        // otherwise later pages would show only what other parts happened to cache.
        co_await matches->updateData(filter);
        // Once the publisher is done, no new query may be opened, since nothing would end it after
        // close.
        if (publisher.isDone()) {
            co_return;
        }
        // The new query covers the old matches and the new page together: 20 loaded and a limit of
        // 10 make 30.
        followTab(filter.type, filter.limit + loaded.matches.size());
    } catch (...) {
        DebugOutput::write(stateLog(), describeError(std::current_exception()));
        // Frees the cursor so the page can be asked for again. After a reset the set belongs to
        // the fresh tabs, and removing from it could erase a mark made for them.
        if (filter.cursor && resets == m_resets) {
            m_askedCursors[filter.type].remove(*filter.cursor);
        }
        QList<LoadedMatches> tabs = publisher.state().matchesState;
        for (LoadedMatches &tab : tabs) {
            if (tab.type == filter.type) {
                tab = loaded.copyWith({.status = BlocStatus::failure});
            }
        }
        if (!publisher.isDone()) {
            publisher.publish(
                publisher.state().copyWith({.matchesState = tabs, .lastUpdate = nowMilliseconds()}));
        }
        throw;
    }
}

// The query has no cursor: it starts at the tab's first match, and limit is the size of the whole
// list, not of one page. The former query is ended first, which keeps one per type.
void MatchesBloc::followTab(MatchesFilterType type, qint64 limit)
{
    m_tabSubscriptions.erase(type);
    MatchesFilter query;
    query.type = type;
    query.limit = limit;
    const auto stream =
        std::make_shared<LiveListStream<MatchWithGame>>(m_matches->watchMatchesWithGame(query));
    // The count and the limit are captured as they are at opening, so each delivery is judged by
    // the query it came from.
    const quint64 resets = m_resets;
    m_tabSubscriptions[type] = StreamSubscription::listen(
        stream, this,
        [this, type, limit, resets](const QList<MatchWithGame> &list) {
            add(OnMatchesUpdated{{}, type, list, limit, resets});
        },
        [](std::exception_ptr error) {
            // An error in a running query is only logged; the tab keeps its matches and status.
            DebugOutput::write(stateLog(), QStringLiteral("Watcher Error: ") + describeError(error));
        });
}

QCoro::Task<> MatchesBloc::onMatchesUpdated(OnMatchesUpdated event, Publisher publisher)
{
    if (event.resets != m_resets || !publisher.state().tab(event.type)) {
        co_return;
    }
    QList<LoadedMatches> tabs = publisher.state().matchesState;
    for (LoadedMatches &tab : tabs) {
        if (tab.type == event.type) {
            // The delivery replaces the list rather than adding to it. Fewer matches than the
            // limit mean the end: 20 for a limit of 20 leaves the tab open, and the next load,
            // delivering 20 for 30, ends it.
            tab = tab.copyWith({.hasReachesMax = event.matches.size() < event.limit,
                                .status = BlocStatus::success,
                                .matches = SharedRecords<MatchWithGame>(event.matches)});
        }
    }
    publisher.publish(publisher.state().copyWith({.matchesState = tabs, .lastUpdate = nowMilliseconds()}));
}

QCoro::Task<> MatchesBloc::markMatchStatus(UpdateMatchStatus event, Publisher publisher)
{
    // Only the tabs change, not the selected match. The next delivery of a tab's query replaces
    // this list with what the cache holds.
    QList<LoadedMatches> tabs = publisher.state().matchesState;
    for (LoadedMatches &tab : tabs) {
        tab = tab.copyWith({.matches = withStatus(tab.matches, event.matchId, event.status)});
    }
    publisher.publish(publisher.state().copyWith({.matchesState = tabs}));
    co_return;
}

QCoro::Task<> MatchesBloc::onSelectMatch(SelectMatch event, Publisher publisher)
{
    // The old query ends and the old match and its failure are cleared before the new query opens,
    // so the former match is not shown under the new id.
    m_selectedSubscription.cancel();
    m_selectedId = event.matchId;
    publisher.publish(publisher.state().copyWith({}, true));
    const auto stream =
        std::make_shared<LiveListStream<MatchWithGame>>(m_matches->watchMatchWithGameById(event.matchId));
    m_selectedSubscription = StreamSubscription::listen(
        stream, this,
        [this](const QList<MatchWithGame> &list) {
            // An empty delivery is passed over and leaves the selection as it is.
            if (!list.isEmpty()) {
                add(OnSelectedMatchUpdated{{}, list.first()});
            }
        },
        [this, id = event.matchId](std::exception_ptr error) {
            DebugOutput::write(stateLog(),
                               QStringLiteral("Selected Match Watcher Error: ") + describeError(error));
            // The id travels with the event, as another match may be selected by the time it is
            // handled.
            add(OnSelectedMatchFailed{{}, id, isMissingMatch(error)});
        });
    co_return;
}

QCoro::Task<> MatchesBloc::onSelectedMatchUpdated(OnSelectedMatchUpdated event, Publisher publisher)
{
    // A new pointer for each delivery makes the state compare unequal even when the match holds
    // the same values.
    publisher.publish(publisher.state().copyWith(
        {.selectedMatch = std::make_shared<const MatchWithGame>(std::move(event.match))}));
    co_return;
}

QCoro::Task<> MatchesBloc::onSelectedMatchFailed(OnSelectedMatchFailed event, Publisher publisher)
{
    // If "a" fails but "b" was selected before this event is handled, the failure is dropped.
    if (event.matchId == m_selectedId)
        publisher.publish(publisher.state().copyWith(
            {.selectedMatchFailure = SelectedMatchFailure{event.matchId, event.missing}}));
    co_return;
}

QCoro::Task<> MatchesBloc::onClearSelectedMatch(ClearSelectedMatch, Publisher publisher)
{
    m_selectedSubscription.cancel();
    // With the id emptied, a failure still waiting to be handled no longer matches.
    m_selectedId.clear();
    publisher.publish(publisher.state().copyWith({}, true));
    co_return;
}

QCoro::Task<> MatchesBloc::restoreState(RestoreMatchesState, Publisher publisher)
{
    // The tab queries stay open, but their deliveries carry an older count: one opened at 1 is
    // ignored once this makes it 2.
    ++m_resets;
    m_askedCursors.clear();
    publisher.publish(publisher.state().copyWith(
        {.matchesState = QList<LoadedMatches>(), .selectedType = MatchesFilterType::all, .lastUpdate = 0}));
    co_return;
}
