/*
 * Loads the list of platforms with their first games, then extends one platform's games a page at
 * a time. Handlers publish new states, and each state change refills the list model that views
 * read. Loading and restoring both replace the whole list through replacePlatforms, which raises a
 * generation counter. A page request remembers that counter before it waits for the service and
 * drops its answer if the list was replaced meanwhile.
 */
#include "state/games/platform_games_bloc.h"

#include "api/match_service.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "state/state_log.h"

namespace {

// A platform listed with fewer games than this has no further page.
constexpr qsizetype fullListing = 5;
// The service's page size; a shorter page is the platform's last.
constexpr qsizetype servicePageSize = 9;

// Makes the starting entry of a platform from the list answer; page is the number that the next
// request sends.
PlatformGamesModel firstPage(const PlatformWithGameMatches &entry)
{
    PlatformGamesModel model;
    model.platform = entry.platform;
    model.games = entry.games;
    model.page = 1;
    model.status = PlatformGamesStatus::success;
    // With 4 games the platform is finished at once; with 5 a further page may be asked for.
    model.hasReachedMax = entry.games.size() < fullListing;
    return model;
}

} // namespace

PlatformGamesBloc::PlatformGamesBloc(QObject *parent)
    : StateHolder(PlatformGamesState{}, parent)
    , m_model(new PlatformGamesListModel(this))
{
    on(&PlatformGamesBloc::loadPlatformList);
    // Unlike the other handlers, this one is registered with a transformer that limits how often
    // page events get through.
    on(&PlatformGamesBloc::fetchPlatformPage, EventTransformer::throttleDroppable);
    on(&PlatformGamesBloc::restoreState);
    on(&PlatformGamesBloc::fetchAllPlatforms);
    // The initial state lists no platforms, so the model needs no filling before the first change.
    connect(this, &StateHolderBase::stateChanged, this,
            [this] { m_model->setModels(state().platformsGames); });
}

QCoro::Task<> PlatformGamesBloc::loadPlatformList(LoadPlatforms, Publisher publisher)
{
    // Clears an earlier failure before the new request starts, and publishes nothing when there is
    // none to clear.
    if (publisher.state().listFailed)
        publisher.publish(publisher.state().withListFailed(false));
    try {
        const MatchService service;
        const QList<PlatformWithGameMatches> platforms = co_await service.getPlatformsWithGameMatches();
        QList<PlatformGamesModel> models;
        for (const PlatformWithGameMatches &entry : platforms) {
            DebugOutput::write(stateLog(), QString::number(entry.games.size()));
            models << firstPage(entry);
        }
        // Passing no time keeps lastUpdate, which only page requests and a restore change.
        if (!publisher.isDone())
            replacePlatforms(publisher, std::move(models), std::nullopt);
    } catch (...) {
        DebugOutput::write(stateLog(), describeError(std::current_exception()));
        if (!publisher.isDone())
            publisher.publish(publisher.state().withListFailed(true));
    }
}

QCoro::Task<> PlatformGamesBloc::fetchPlatformPage(PlatformGamesFetched event, Publisher publisher)
{
    const QList<PlatformGamesModel> &models = publisher.state().platformsGames;
    const auto found =
        std::find_if(models.cbegin(), models.cend(),
                     [&event](const PlatformGamesModel &model) { return model.platform == event.platform; });
    // An unlisted platform or one already at its end causes no request.
    if (found == models.cend() || found->hasReachedMax) {
        co_return;
    }
    // The position outlives the wait below, whereas the iterator belongs to a list that a later
    // state may replace.
    const qsizetype position = std::distance(models.cbegin(), found);
    // Changes are made to a copy, so a failure keeps the games and page number loaded so far.
    PlatformGamesModel model = *found;
    const quint64 generation = m_listGeneration;
    try {
        DebugOutput::write(stateLog(), QStringLiteral("Request to get games"));
        const MatchService service;
        const QList<PlatformGame> games =
            co_await service.getGamesMatchesByPlatform(model.page, event.platform);
        // An empty answer ends the platform without moving the page number.
        if (games.isEmpty()) {
            model.hasReachedMax = true;
        } else {
            // The rule differs from that of the first listing: 9 games leave the platform open, 8
            // finish it.
            model.hasReachedMax = games.size() < servicePageSize;
            model.games << games;
            model.page += 1;
        }
        model.status = PlatformGamesStatus::success;
    } catch (...) {
        model.status = PlatformGamesStatus::failure;
    }
    if (publisher.isDone()) {
        co_return;
    }
    // The saved position is valid only within the same generation; in a replaced list it could
    // point at another platform or past the end.
    if (generation != m_listGeneration) {
        DebugOutput::write(
            stateLog(),
            QStringLiteral("Dropping games of platform %1 asked for before the platforms were replaced")
                .arg(event.platform));
        co_return;
    }
    // The state is read again after the wait because a list request may have changed listFailed
    // without replacing the platforms.
    QList<PlatformGamesModel> current = publisher.state().platformsGames;
    current[position] = std::move(model);
    publisher.publish(publisher.state().copyWith(std::move(current), nowMilliseconds()));
}

QCoro::Task<> PlatformGamesBloc::restoreState(RestorePlatformsGamesState, Publisher publisher)
{
    // Besides emptying the list and setting lastUpdate back to 0, this makes any page still under
    // way stale.
    replacePlatforms(publisher, {}, 0);
    co_return;
}

QCoro::Task<> PlatformGamesBloc::fetchAllPlatforms(FetchAllPlatforms, Publisher publisher)
{
    for (const PlatformGamesModel &model : publisher.state().platformsGames) {
        DebugOutput::write(stateLog(), QStringLiteral("loading games of %1").arg(model.platform));
        add(PlatformGamesFetched{{}, model.platform});
    }
    co_return;
}

void PlatformGamesBloc::replacePlatforms(const Publisher &publisher, QList<PlatformGamesModel> models,
                                         std::optional<qint64> lastUpdate)
{
    // Raised even when the new list equals the old one: a page asked for at generation 3 is
    // dropped once this makes it 4.
    ++m_listGeneration;
    publisher.publish(publisher.state().copyWith(std::move(models), lastUpdate).withListFailed(false));
}
