/*
 * Pages one game's matches from the service into a single growing list and mirrors it in the list
 * model. load and restore only queue events; loadPage and restoreState do the work later. Two
 * kinds of reset count bridge that delay: one moves when a reset is asked for, the other when it
 * is carried out.
 */
#include "state/matches/platform_game_matches_bloc.h"

#include "core/debug_output.h"
#include "core/logger.h"
#include "models/platform_catalogue.h"
#include "state/state_log.h"

PlatformGameMatchesBloc::PlatformGameMatchesBloc(QObject *parent)
    : StateHolder(PlatformGameMatchesState{}, parent)
    , m_model(new MatchListModel(this))
{
    on(&PlatformGameMatchesBloc::loadPage, EventTransformer::throttleKeepingLatest);
    on(&PlatformGameMatchesBloc::restoreState);
    connect(this, &StateHolderBase::stateChanged, this, [this] { m_model->setMatches(state().gameMatches); });
}

void PlatformGameMatchesBloc::load(qint64 platform, const QString &game)
{
    const std::optional<PlatformId> known = PlatformCatalogue::fromRawgId(platform);
    if (!known) {
        DebugOutput::write(stateLog(),
                           QStringLiteral("PlatformGameMatchesBloc.load: unknown platform %1").arg(platform));
        return;
    }
    // Lets loadPage see whether a reset was asked for after this call.
    m_resetsAskedBeforeLatestPage = m_resetsAsked;
    add(LoadPlatformGameMatches{{}, *known, game});
}

void PlatformGameMatchesBloc::restore()
{
    ++m_resetsAsked;
    add(RestorePlatformGameMatches{});
}

QCoro::Task<> PlatformGameMatchesBloc::loadPage(LoadPlatformGameMatches event, Publisher publisher)
{
    // A load asked for at count 0 and held back until restore has made it 1 is dropped here.
    if (m_resetsAskedBeforeLatestPage != m_resetsAsked) {
        DebugOutput::write(
            stateLog(),
            QStringLiteral("Dropping a page of game matches asked for before the list was reset"));
        co_return;
    }
    if (publisher.state().hasReachedMax) {
        co_return;
    }
    const quint64 resets = m_resets;
    const MatchService service = m_service;
    try {
        // The number of matches already held is passed along, 0 for the first page, so pages must
        // be added whole and in order.
        const QList<Match> page = co_await service.getMatchesByPlatformAndGame(
            event.game, event.platform, publisher.state().gameMatches.size());
        if (publisher.isDone()) {
            co_return;
        }
        // Catches a reset carried out during the wait, which the check at the start could not see.
        if (resets != m_resets) {
            DebugOutput::write(
                stateLog(),
                QStringLiteral("Dropping a page of game matches asked for before the list was reset"));
            co_return;
        }
        const PlatformGameMatchesState &current = publisher.state();
        // A page of 13 sets the end flag, as does an empty one; a full page of 20 leaves it as it
        // was.
        publisher.publish(current.copyWith(
            BlocStatus::success, {.gameMatches = current.gameMatches + page,
                                  .hasReachedMax = page.size() < pageSize ? true : current.hasReachedMax}));
    } catch (...) {
        DebugOutput::write(stateLog(), describeError(std::current_exception()));
        // After a reset the failure belongs to a list that is gone, so the new state is not
        // marked.
        if (!publisher.isDone() && resets == m_resets) {
            publisher.publish(publisher.state().copyWith(BlocStatus::failure));
        }
        throw;
    }
}

QCoro::Task<> PlatformGameMatchesBloc::restoreState(RestorePlatformGameMatches, Publisher publisher)
{
    ++m_resets;
    publisher.publish(PlatformGameMatchesState{});
    co_return;
}
