/*
 * Connects the match list page to the shared MatchesBloc. State changes arrive in one handler,
 * which sets up missing tabs, loads a selected tab that is still initial, and tells QML to read
 * the properties again. Calls that make the holder load pass mayAsk() first, while the body is
 * worked out from the tab's status and row count on each read.
 */
#include "ui/matches/list/matches_page_controller.h"

#include "shell/router.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "state/matches/matches_bloc.h"

namespace {

// While a logout runs the list asks for nothing: a page asked for then would be
// the leaving user's and could land after the cache was cleared.
bool mayAsk()
{
    return SessionLifetime::instance().current() != 0;
}

} // namespace

MatchesPageController::MatchesPageController(QObject *parent)
    : MatchesPageController(ServiceLocator::instance().get<MatchesBloc>(), parent)
{
}

MatchesPageController::MatchesPageController(MatchesBloc &matches, QObject *parent)
    : QObject(parent)
    , m_matches(matches)
    , m_paging(new PagingZone(
          [this] {
              if (mayAsk())
                  m_matches.loadNextPage();
          },
          this))
{
    connect(&m_matches, &StateHolderBase::stateChanged, this, [this] {
        // During a logout the page still follows the holder's state but starts no load.
        if (!mayAsk()) {
            emit changed();
            return;
        }
        // Without tabs there is no selected one to follow, so the holder is set up first and
        // changed() is left to a later state change.
        if (!m_matches.hasTabs()) {
            m_matches.initialState();
            return;
        }
        follow();
    });
    // Opening the page asks again for a tab whose last load failed.
    if (mayAsk() && m_matches.hasSelectedTab() && m_matches.selectedTabStatus() == BlocStatus::failure)
        m_matches.updateFilterType(m_matches.selectedType());
    follow();
}

void MatchesPageController::follow()
{
    // A failed tab is deliberately not asked for again here: this runs on state changes, so a
    // failing load would keep starting the next one. The constructor and refresh() cover the
    // retry.
    if (mayAsk() && (!m_matches.hasSelectedTab() || m_matches.selectedTabStatus() == BlocStatus::initial)) {
        m_matches.updateFilterType(m_matches.selectedType());
    }
    emit changed();
}

QAbstractItemModel *MatchesPageController::matches() const
{
    return m_matches.matches();
}

int MatchesPageController::selectedType() const
{
    return int(m_matches.selectedType());
}

MatchesPageController::Body MatchesPageController::body() const
{
    return bodyFor(m_matches.selectedTabStatus(), m_matches.matches()->rowCount() == 0);
}

// With cards present a failure gives CardsWithError, so they stay visible; LoadingError is for an
// empty tab.
MatchesPageController::Body MatchesPageController::bodyFor(BlocStatus status, bool empty)
{
    switch (status) {
    case BlocStatus::initial:
        return Spinner;
    case BlocStatus::success:
        return empty ? NoMatches : Cards;
    case BlocStatus::failure:
        return empty ? LoadingError : CardsWithError;
    }
    return Spinner;
}

bool MatchesPageController::morePages() const
{
    // False for CardsWithError too, so after a failed load no further page is announced even if
    // the tab has not reached its end.
    return body() == Cards && !m_matches.selectedTabHasReachesMax();
}

void MatchesPageController::selectType(int type)
{
    // The type comes from QML as a plain int, so values outside all to joined are ignored before
    // the cast to the enum.
    if (!mayAsk() || type < int(MatchesFilterType::all) || type > int(MatchesFilterType::joined))
        return;
    m_matches.updateFilterType(MatchesFilterType(type));
}

void MatchesPageController::refresh()
{
    if (mayAsk())
        m_matches.initialState();
}

void MatchesPageController::openMatch(const QString &matchId)
{
    ServiceLocator::instance().get<Router>().push(QStringLiteral("/match/") + matchId);
}
