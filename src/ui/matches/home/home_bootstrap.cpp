/*
 * Brings up the signed-in home in numbered runs. A run requests the profile and starts the
 * session's loads early from a known profile, or else after the answer. The run and a timer
 * started beside it both end in finish(), where the first to arrive for the newest run sets the
 * progress. The session number taken at the start keeps a run from passing on data after a logout,
 * and content() combines the progress with the platform list into what the page shows.
 */
#include "ui/matches/home/home_bootstrap.h"

#include "api/user_service.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"
#include "i18n/translation_provider.h"
#include "shell/logout.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "shell/session_loads.h"
#include "state/games/platform_games_bloc.h"
#include "state/user/known_profile.h"
#include "state/user/profile_request.h"
#include "state/user/user_bloc.h"
#include "ui/components/alerts.h"
#include "ui/components/view_log.h"

#include <QPointer>
#include <QTimer>

namespace {

// Before the service answers, the last known profile shows the signed-in frame
// and the session's loads start from the cache. Answers whether they started.
QCoro::Task<bool> startFromKnownProfile(QPointer<PlatformGamesBloc> platformGames, quint64 session)
{
    QPointer<UserBloc> user = &ServiceLocator::instance().get<UserBloc>();
    std::optional<User> stored;
    if (!user->loadedUser())
        stored = co_await KnownProfile().read();
    // Reading the stored profile may suspend, so both holders and the session are checked again
    // before use.
    if (!user || !platformGames || !SessionLifetime::instance().isCurrent(session))
        co_return false;
    // A stored profile is shown only if no user was loaded meanwhile. A loaded but unconfirmed
    // user starts the loads as it is; with no user or a confirmed one the answer is false, and
    // run() starts them after the request.
    if (stored && !user->loadedUser())
        user->add(ShowKnownProfile{{}, *stored});
    else if (!user->loadedUser() || user->confirmed())
        co_return false;
    SessionLoads::start(*platformGames);
    co_return true;
}

} // namespace

HomeBootstrap::HomeBootstrap(QObject *parent)
    : HomeBootstrap(ServiceLocator::instance().get<PlatformGamesBloc>(), parent)
{
}

HomeBootstrap::HomeBootstrap(PlatformGamesBloc &platformGames, QObject *parent)
    : QObject(parent)
    , m_platformGames(platformGames)
{
    connect(&m_platformGames, &StateHolderBase::stateChanged, this, &HomeBootstrap::contentChanged);
    connect(this, &HomeBootstrap::progressChanged, this, &HomeBootstrap::contentChanged);
}

HomeBootstrap::Content HomeBootstrap::content() const
{
    const QList<PlatformGamesModel> &platforms = m_platformGames.state().platformsGames;
    // Platforms already listed are shown whatever the progress. An empty list after a successful
    // run without a list failure passes this check and ends as Carousels, because EmptyMatches
    // needs at least one platform.
    if (platforms.isEmpty() && (m_progress != Succeeded || m_platformGames.listFailed()))
        return m_progress == Running ? Waiting : Retry;
    qsizetype games = 0;
    for (const PlatformGamesModel &platform : platforms)
        games += platform.games.size();
    return games == 0 && !platforms.isEmpty() ? EmptyMatches : Carousels;
}

void HomeBootstrap::setLimitMs(int limitMs)
{
    if (m_limitMs == limitMs)
        return;
    // Takes effect with the next start(); a timer already running keeps its old limit.
    m_limitMs = limitMs;
    emit limitMsChanged();
}

void HomeBootstrap::start()
{
    // The new number cuts off earlier runs: once run 2 starts, the timer or the end of run 1 calls
    // finish() with 1 and changes nothing.
    const quint64 runNumber = ++m_runNumber;
    setProgress(Running);
    QTimer::singleShot(m_limitMs, this, [this, runNumber] { finish(runNumber, Failed); });
    QCoro::connect(run(runNumber), this, [] {});
}

void HomeBootstrap::refresh()
{
    m_platformGames.add(RestorePlatformsGamesState{});
    start();
}

QCoro::Task<> HomeBootstrap::run(quint64 runNumber)
{
    QPointer<HomeBootstrap> self(this);
    // Bound before the first co_await, since m_platformGames cannot be read through this object
    // once the page is gone.
    PlatformGamesBloc &platformGames = m_platformGames;
    const SessionLifetime &sessions = SessionLifetime::instance();
    const quint64 session = sessions.current();
    std::exception_ptr error;
    // A logout since the run began has the last word: the run leaves no trace.
    if (sessions.isCurrent(session)) {
        try {
            const UserService service;
            // Created before the stored profile is read and awaited after it, so the request does
            // not have to wait for that read.
            QCoro::Task<User> request = ProfileRequest::fetch(service);
            const bool loadsStarted = co_await startFromKnownProfile(&platformGames, session);
            const User user = co_await std::move(request);
            // Only the session is checked here, not the page: the profile and the loads are handed
            // on even if the page has closed.
            if (sessions.isCurrent(session)) {
                ServiceLocator::instance().get<UserBloc>().add(UpdateData{{}, user});
                if (!loadsStarted)
                    SessionLoads::start(platformGames);
            }
        } catch (...) {
            // Kept for later because C++ allows no co_await inside a catch block, and
            // handleFailure() has to be awaited.
            error = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (!sessions.isCurrent(session)) {
        finish(runNumber, Failed);
        co_return;
    }
    if (!error) {
        finish(runNumber, Succeeded);
        co_return;
    }
    co_await handleFailure(error, runNumber);
}

QCoro::Task<> HomeBootstrap::handleFailure(std::exception_ptr error, quint64 runNumber)
{
    QPointer<HomeBootstrap> self(this);
    DebugOutput::write(uiLog(), QStringLiteral("Load error: ") + describeError(error));
    if (SessionLoads::refusesSession(error)) {
        try {
            co_await logoutApp();
        } catch (...) {
            // A logout that fails is only logged, and the login page still opens.
            DebugOutput::write(uiLog(),
                               QStringLiteral("Logout error: ") + describeError(std::current_exception()));
        }
        if (!self)
            co_return;
        ServiceLocator::instance().get<Router>().go(QStringLiteral("/login"));
    } else if (m_shown) {
        Alerts::instance().showAlert(
            TranslationProvider::instance().text(QStringLiteral("ERRORS.SERVER.NETWORK_ERROR")));
    }
    finish(runNumber, Failed);
}

void HomeBootstrap::finish(quint64 runNumber, Progress outcome)
{
    // A run that ends after its time limit finds the progress at Failed, not Running, so a late
    // success does not change what the page was told.
    if (runNumber != m_runNumber || m_progress != Running)
        return;
    setProgress(outcome);
}

void HomeBootstrap::setProgress(Progress progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}
