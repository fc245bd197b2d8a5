/*
 * Repairs the signed-in session's data at each "connected_socket" event. One event may start a
 * profile request, which runs on as a coroutine, and at once reloads the lists that failed. The
 * platform list is left to the profile request when one is started here, so it is not asked for
 * twice. Whatever follows a wait first checks that this object still exists, and a reply is used
 * only while the session it was asked for is current.
 */
#include "shell/reconnect_reloader.h"

#include "api/user_service.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"
#include "shell/logout.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "shell/session_loads.h"
#include "shell/shell_log.h"
#include "state/chats/chats_bloc.h"
#include "state/friendships/friendships_bloc.h"
#include "state/games/platform_games_bloc.h"
#include "state/matches/matches_bloc.h"
#include "state/notifications/notifications_bloc.h"
#include "state/user/profile_request.h"
#include "state/user/user_bloc.h"

#include <QPointer>

namespace {

template <typename Holder> Holder &holder()
{
    return ServiceLocator::instance().get<Holder>();
}

bool needsConfirmation()
{
    // A request already running elsewhere counts as enough, so frequent reconnects do not pile up
    // profile requests.
    return !holder<UserBloc>().confirmed() && !ProfileRequest::running();
}

} // namespace

ReconnectReloader::ReconnectReloader(QObject *parent)
    : ReconnectReloader([](const QString &event) { return backgroundService().on(event); },
                        holder<PlatformGamesBloc>(), parent)
{
}

ReconnectReloader::ReconnectReloader(Subscriber subscriber, PlatformGamesBloc &platformGames, QObject *parent)
    : QObject(parent)
    , m_connections(subscriber(QStringLiteral("connected_socket")))
    , m_platformGames(platformGames)
{
    connect(m_connections.get(), &LiveEventSubscription::received, this, &ReconnectReloader::reload);
}

// Defined here because the header only forward-declares LiveEventSubscription, and the unique_ptr
// needs the full type to delete it.
ReconnectReloader::~ReconnectReloader() = default;

void ReconnectReloader::reload()
{
    // Read once before the coroutine starts: starting it can change what ProfileRequest::running()
    // answers, and the platform decision below must match this one.
    const bool confirming = needsConfirmation();
    if (confirming)
        QCoro::connect(confirmProfile(), this, [] {});
    // A confirmation that succeeds starts the platform list itself.
    reloadFailedLists(!confirming);
    emit reloaded();
}

QCoro::Task<> ReconnectReloader::confirmProfile()
{
    // The object may be destroyed during a wait, so no member is touched afterwards without this
    // check.
    QPointer<ReconnectReloader> self(this);
    const SessionLifetime &sessions = SessionLifetime::instance();
    const quint64 session = sessions.current();
    std::exception_ptr failure;
    try {
        const User user = co_await ProfileRequest::fetch(UserService());
        if (self && sessions.isCurrent(session)) {
            holder<UserBloc>().add(UpdateData{{}, user});
            SessionLoads::start(m_platformGames);
        }
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block, and a refused
        // session has to await the logout.
        failure = std::current_exception();
    }
    if (!failure || !self || !sessions.isCurrent(session))
        co_return;
    DebugOutput::write(shellLog(),
                       QStringLiteral("The profile could not be confirmed: ") + describeError(failure));
    // Failures other than a refusal end here, and the session stays.
    if (!SessionLoads::refusesSession(failure))
        co_return;
    // logoutApp rethrows its failing step; catching it lets the move to the login page happen
    // anyway.
    try {
        co_await logoutApp();
    } catch (...) {
        DebugOutput::write(shellLog(),
                           QStringLiteral("Logout error: ") + describeError(std::current_exception()));
    }
    // The logout waited too, so the object is checked again.
    if (self)
        holder<Router>().go(QStringLiteral("/login"));
}

void ReconnectReloader::reloadFailedLists(bool withPlatforms)
{
    ChatsBloc &chats = holder<ChatsBloc>();
    // Only a failed list is asked again; one that is loading or loaded keeps its state.
    if (chats.status() == BlocStatus::failure) {
        chats.fetch();
        chats.watch();
    }
    FriendshipsBloc &friendships = holder<FriendshipsBloc>();
    if (friendships.status() == BlocStatus::failure)
        friendships.load(false);
    MatchesBloc &matches = holder<MatchesBloc>();
    if (matches.hasSelectedTab() && matches.selectedTabStatus() == BlocStatus::failure)
        matches.updateFilterType(matches.selectedType());
    NotificationsBloc &notifications = holder<NotificationsBloc>();
    if (notifications.status() == BlocStatus::failure)
        notifications.load(false);
    // A platform list that still has entries is kept, even when its last load failed.
    if (withPlatforms && m_platformGames.listFailed() && m_platformGames.state().platformsGames.isEmpty())
        m_platformGames.loadPlatforms();
}
