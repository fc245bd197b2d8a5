/*
 * Queues the first events of a signed-in session and tells a refused token from other errors.
 * start takes the chat and notification holders from the service locator, so both must be
 * registered before it runs, or get throws.
 */
#include "shell/session_loads.h"

#include "core/failures.h"
#include "shell/service_locator.h"
#include "state/chats/chats_bloc.h"
#include "state/games/platform_games_bloc.h"
#include "state/notifications/notifications_bloc.h"

namespace SessionLoads {

void start(PlatformGamesBloc &platformGames)
{
    ServiceLocator &locator = ServiceLocator::instance();
    ChatsBloc &chats = locator.get<ChatsBloc>();
    NotificationsBloc &notifications = locator.get<NotificationsBloc>();
    notifications.add(WatchNotifications{});
    chats.add(WatchUserChats{});
    if (notifications.status() == BlocStatus::initial)
        notifications.add(LoadNotifications{{}, true});
    if (chats.status() == BlocStatus::initial)
        chats.add(UserChatsFetched{});
    if (platformGames.state().platformsGames.isEmpty())
        platformGames.add(LoadPlatforms{});
}

bool refusesSession(const std::exception_ptr &error)
{
    // The error must not be null, as rethrowing an empty pointer is undefined. Anything but an
    // HttpFailure gives false.
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return failure.status() == 401 || failure.status() == 403;
    } catch (...) {
        return false;
    }
}

} // namespace SessionLoads
