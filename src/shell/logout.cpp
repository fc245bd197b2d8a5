#include "shell/logout.h"

#include "cache/repository_manager.h"
#include "call/livekit_bloc.h"
#include "call/media_settings_bloc.h"
#include "core/logger.h"
#include "core/secure_store.h"
#include "lan/lan_session_bloc.h"
#include "lan/netbird_cli_service.h"
#include "live/local_notifications_service.h"
#include "live/sockets_service.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "shell/shell_log.h"
#include "state/chats/chats_bloc.h"
#include "state/chats/message_bloc.h"
#include "state/friendships/friendships_bloc.h"
#include "state/games/game_data_bloc.h"
#include "state/games/platform_games_bloc.h"
#include "state/matches/match_users_cubit.h"
#include "state/matches/matches_bloc.h"
#include "state/notifications/notifications_bloc.h"
#include "state/user/user_bloc.h"

#include <QPointer>

namespace {

template <typename Holder, typename Event> void send(Event event)
{
    if (auto *holder = ServiceLocator::instance().find<Holder>())
        holder->add(std::move(event));
}

// The room's holders exist once a room or the media settings were opened:
// building them only to reset them would load the media devices.
template <typename Holder, typename Event> void sendIfCreated(Event event)
{
    if (auto *holder = ServiceLocator::instance().findCreated<Holder>())
        holder->add(std::move(event));
}

// The channel goes first, so that no live event lands in the cache or raises
// a notification while the session's data is being removed. Answers whether
// it was running.
bool stopLiveChannel()
{
    auto *channel = ServiceLocator::instance().find<SocketsService>();
    if (!channel)
        return false;
    const bool running = channel->isRunning();
    channel->stop();
    return running;
}

// A logout that stopped at a failing step while the session's token is still
// stored leaves the client signed in: its live channel runs again.
QCoro::Task<> resumeLiveChannel(Logger &logger)
{
    try {
        if (!(co_await SecureStore().read(QStringLiteral("token"))))
            co_return;
    } catch (...) {
        logger.handle(std::current_exception());
        co_return;
    }
    if (auto *channel = ServiceLocator::instance().find<SocketsService>())
        channel->start();
}

template <typename Holder> QCoro::Task<> stop()
{
    if (QPointer<Holder> holder = ServiceLocator::instance().find<Holder>())
        co_await holder->stopRunning();
}

// The holders that write the cache or that the home's first load sets going end
// their loads and live queries (and whatever those reach for from the service)
// before they are reset and the cache is cleared, so that nothing of the leaving
// user is written back into the cache or published after the reset.
QCoro::Task<> stopSessionWork()
{
    co_await stop<ChatsBloc>();
    co_await stop<FriendshipsBloc>();
    co_await stop<MatchesBloc>();
    co_await stop<MessageBloc>();
    co_await stop<NotificationsBloc>();
    co_await stop<PlatformGamesBloc>();
    co_await stop<UserBloc>();
}

void resetStateHolders()
{
    send<ChatsBloc>(RestoreUserChats{});
    send<FriendshipsBloc>(RestoreFriendshipsState{});
    send<GameDataBloc>(CleanGameData{});
    send<LanSessionBloc>(LanSessionDisconnect{});
    sendIfCreated<LivekitBloc>(DisconnectRoom{});
    send<MatchesBloc>(RestoreMatchesState{});
    send<MessageBloc>(RestoreState{});
    send<NotificationsBloc>(RestoreNotificationsState{});
    send<PlatformGamesBloc>(RestorePlatformsGamesState{});
    send<UserBloc>(UserLogOut{});
    sendIfCreated<MediaSettingsBloc>(LoadMediaSettings{});
    if (auto *invited = ServiceLocator::instance().find<MatchUsersCubit>())
        invited->restore();
}

// The per-match configuration folders hold setup keys of the user who leaves.
void removeLanConfigurations()
{
    if (auto *lan = ServiceLocator::instance().find<NetbirdCliService>())
        lan->removeStoredConfigurations();
}

QCoro::Task<> runLogoutSteps()
{
    co_await stopSessionWork();
    resetStateHolders();
    removeLanConfigurations();
    co_await RepositoryManager::instance().clearAllData();
    co_await SecureStore().deleteAll();
    co_await LocalNotificationsService::instance().deleteAllNotifications();
}

} // namespace

QCoro::Task<> logoutApp()
{
    Logger logger(shellLog(), QStringLiteral("logout"));
    SessionLifetime &sessions = SessionLifetime::instance();
    sessions.beginLogout();
    const bool channelWasRunning = stopLiveChannel();
    std::exception_ptr failure;
    try {
        co_await runLogoutSteps();
    } catch (...) {
        failure = std::current_exception();
    }
    sessions.finishLogout();
    if (!failure)
        co_return;
    logger.handle(failure);
    if (channelWasRunning)
        co_await resumeLiveChannel(logger);
    std::rethrow_exception(failure);
}
