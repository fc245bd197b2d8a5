#pragma once

#include "core/state_holder.h"
#include "state/games/platform_games_event.h"
#include "state/games/platform_games_list_model.h"
#include "state/games/platform_games_state.h"

// The process-wide holder of the signed-in home's game carousels: for every platform
// with matches, the games that have matches, paged per platform straight from the
// service (a new MatchService per request).
class PlatformGamesBloc : public StateHolder<PlatformGamesState, PlatformGamesEvent> {
    Q_OBJECT
    Q_PROPERTY(PlatformGamesListModel *platformsGames READ platformsGames CONSTANT)
    Q_PROPERTY(qint64 lastUpdate READ lastUpdate NOTIFY stateChanged)

public:
    explicit PlatformGamesBloc(QObject *parent = nullptr);

    PlatformGamesListModel *platformsGames() const { return m_model; }
    qint64 lastUpdate() const { return state().lastUpdate; }
    // The last list of platforms asked for failed (refused, failed or timed out).
    bool listFailed() const { return state().listFailed; }

    Q_INVOKABLE void loadPlatforms() { add(LoadPlatforms{}); }
    Q_INVOKABLE void fetchPlatformGames(qint64 platform) { add(PlatformGamesFetched{{}, platform}); }
    Q_INVOKABLE void restore() { add(RestorePlatformsGamesState{}); }
    Q_INVOKABLE void fetchAll() { add(FetchAllPlatforms{}); }

private:
    // A failed list writes a debug line and marks listFailed, leaving the platforms as they were.
    QCoro::Task<> loadPlatformList(LoadPlatforms event, Publisher publisher);
    // A failed page marks that platform failure; the next request retries the same page.
    QCoro::Task<> fetchPlatformPage(PlatformGamesFetched event, Publisher publisher);
    QCoro::Task<> restoreState(RestorePlatformsGamesState event, Publisher publisher);
    QCoro::Task<> fetchAllPlatforms(FetchAllPlatforms event, Publisher publisher);

    // Publishes a new list of platforms; a page that was asked for before stays out of it.
    void replacePlatforms(const Publisher &publisher, QList<PlatformGamesModel> models,
                          std::optional<qint64> lastUpdate);

    PlatformGamesListModel *m_model;
    // Counts the lists of platforms published; a page belongs to the list it was asked for.
    quint64 m_listGeneration = 0;
};
