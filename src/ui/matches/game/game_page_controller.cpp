/*
 * Drives a game page over a match holder that successive pages share. start() claims the holder,
 * reads the game's row and asks for the first page of matches; the paging zone asks for further
 * ones through the same loadPage(). The file-wide listOwner decides which page may reset the
 * holder, and shown() reports loading until the holder has been seen initial and empty.
 */
#include "ui/matches/game/game_page_controller.h"

#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "models/shown_text.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "state/matches/platform_game_matches_bloc.h"
#include "ui/components/view_log.h"

#include <QPointer>

namespace {

// The game page that the holder's list belongs to. A new page can be built before
// the one it replaces is gone; the newer page resets the holder itself, and the
// older one's disposal leaves it alone.
QPointer<GamePageController> listOwner;

} // namespace

GamePageController::GamePageController(QObject *parent)
    : GamePageController(ServiceLocator::instance().get<PlatformGameMatchesBloc>(), parent)
{
}

GamePageController::GamePageController(PlatformGameMatchesBloc &bloc, QObject *parent)
    : QObject(parent)
    , m_bloc(bloc)
    , m_paging(new PagingZone([this] { loadPage(); }, this))
{
    // A holder at success with 20 rows makes this page wait; one at initial with no rows does not.
    // The handler below only ever clears the flag.
    m_waitingForReset = m_bloc.status() != BlocStatus::initial || m_bloc.gameMatches()->rowCount() > 0;
    connect(&m_bloc, &StateHolderBase::stateChanged, this, [this] {
        if (m_waitingForReset && m_bloc.status() == BlocStatus::initial &&
            m_bloc.gameMatches()->rowCount() == 0)
            m_waitingForReset = false;
        emit matchesChanged();
    });
}

GamePageController::~GamePageController()
{
    // Qt clears a QPointer in the QObject destructor, which runs later, so the comparison still
    // works here. A page that was replaced or never started resets nothing.
    if (listOwner == this)
        m_bloc.restore();
}

void GamePageController::start()
{
    // Needed only while the earlier page still exists; had it been destroyed as the owner, its
    // destructor would have reset the holder already.
    if (listOwner && listOwner != this)
        m_bloc.restore();
    listOwner = this;
    QCoro::connect(readGame(m_game), this, [] {});
    loadPage();
}

QCoro::Task<> GamePageController::readGame(QString gameId)
{
    QPointer<GamePageController> self(this);
    try {
        const GameData row = co_await RepositoryManager::instance().games.getGameById(gameId);
        if (!self)
            co_return;
        m_name = ShownText::cut(row.name);
        m_background = row.background.value_or(QString());
        m_description = row.description;
        m_gameLoaded = true;
        emit gameChanged();
    } catch (...) {
        // A failed read is only logged: gameLoaded stays false and no signal is sent. No member is
        // touched, as the page may be gone by now.
        DebugOutput::write(uiLog(),
                           QStringLiteral("Game read error: ") + describeError(std::current_exception()));
    }
}

void GamePageController::loadPage()
{
    m_bloc.load(m_platform, m_game);
}

QAbstractItemModel *GamePageController::matches() const
{
    return m_bloc.gameMatches();
}

GamePageController::Matches GamePageController::shown() const
{
    return shownFor(m_waitingForReset, m_bloc.status(), m_bloc.gameMatches()->rowCount() == 0);
}

// Rows win over a failure: failure with 20 rows stays List, so a later page that fails does not
// hide the matches, while failure with none is LoadingError.
GamePageController::Matches GamePageController::shownFor(bool waitingForReset, BlocStatus status, bool empty)
{
    if (waitingForReset)
        return Loading;
    switch (status) {
    case BlocStatus::initial:
        return Loading;
    case BlocStatus::success:
        return empty ? NoMatches : List;
    case BlocStatus::failure:
        return empty ? LoadingError : List;
    }
    return Loading;
}

void GamePageController::openMatch(const QString &matchId)
{
    ServiceLocator::instance().get<Router>().push(QStringLiteral("/match/") + matchId);
}
