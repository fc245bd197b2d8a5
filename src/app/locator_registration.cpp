/*
 * Fills the service locator with the instances the client shares. Most state holders are
 * registered as factories that run on first request, while the small match cubits, the live
 * channel and the LAN driver are built during registration. The factories look up their own
 * dependencies when they run, so a holder may be registered before the services it needs, provided
 * nobody requests it until those are in place. The services' registration skips types that are
 * already present, which lets an earlier registration win.
 */
#include "app/locator_registration.h"

#include "api/live_channel_logger.h"
#include "api/session_services.h"
#include "call/livekit_bloc.h"
#include "call/media_devices_library.h"
#include "call/media_settings_bloc.h"
#include "call/room_client_factory.h"
#include "call/room_presence.h"
#include "call/web_engine_room_client.h"
#include "core/logger.h"
#include "lan/lan_session_bloc.h"
#include "lan/netbird_cli_service.h"
#include "live/live_shell_hooks.h"
#include "live/sockets_service.h"
#include "shell/service_locator.h"
#include "shell/session_lifetime.h"
#include "state/chats/chats_bloc.h"
#include "state/chats/message_bloc.h"
#include "state/friendships/friendships_bloc.h"
#include "state/games/game_data_bloc.h"
#include "state/games/platform_games_bloc.h"
#include "state/matches/match_minutes_cubit.h"
#include "state/matches/match_users_cubit.h"
#include "state/matches/matches_bloc.h"
#include "state/matches/platform_game_matches_bloc.h"
#include "state/notifications/notifications_bloc.h"
#include "state/user/user_bloc.h"
#include "updater/controller/desktop_updater_controller.h"

namespace {

// Looks the user up anew on each call, so the live channel sees the profile of that moment. No
// holder and no loaded user both give nullopt, which keeps "not known yet" apart from an empty
// name.
std::optional<QString> profileUsername()
{
    auto *user = ServiceLocator::instance().find<UserBloc>();
    if (!user || !user->loadedUser())
        return std::nullopt;
    return user->username();
}

std::optional<QString> selectedMatchId()
{
    // The selection is checked before `selectedMatch` is dereferenced below; without a holder or a
    // selection the answer is nullopt.
    auto *matches = ServiceLocator::instance().find<MatchesBloc>();
    if (!matches || !matches->hasSelectedMatch())
        return std::nullopt;
    return matches->state().selectedMatch->match.id;
}

template <typename T> void registerLazy()
{
    ServiceLocator::instance().registerLazySingleton<T>([] { return std::make_shared<T>(); });
}

} // namespace

void serviceLocatorInit()
{
    registerLazy<UserBloc>();
    registerLazy<GameDataBloc>();
    registerLazy<MessageBloc>();
    registerLazy<PlatformGamesBloc>();
    registerLazy<ChatsBloc>();
    registerLazy<NotificationsBloc>();
    registerLazy<MatchesBloc>();
    registerLazy<PlatformGameMatchesBloc>();
    registerLazy<FriendshipsBloc>();
    // MediaDeviceSource is registered only later, by servicesLocatorInit, so this holder must not
    // be requested before that has run.
    ServiceLocator::instance().registerLazySingleton<MediaSettingsBloc>([] {
        return std::make_shared<MediaSettingsBloc>(ServiceLocator::instance().shared<MediaDeviceSource>());
    });
    ServiceLocator::instance().registerLazySingleton<LivekitBloc>([] {
        auto &locator = ServiceLocator::instance();
        // The room factory is optional here: when none is registered, the bloc is handed a null
        // pointer instead.
        auto rooms =
            locator.isRegistered<RoomClientFactory>() ? locator.shared<RoomClientFactory>() : nullptr;
        auto holder = std::make_shared<LivekitBloc>(locator.find<MediaSettingsBloc>(), std::move(rooms));
        // Presence is attached inside the factory, so it follows the bloc from its creation,
        // before the first requester receives it.
        RoomPresence::instance().follow(*holder);
        return holder;
    });
    ServiceLocator::instance().registerLazySingleton<LanSessionBloc>([] {
        return std::make_shared<LanSessionBloc>(ServiceLocator::instance().shared<NetbirdCliService>());
    });
}

void cubitServiceLocatorInit()
{
    auto &locator = ServiceLocator::instance();
    locator.registerSingleton(std::make_shared<MatchMinutesCubit>());
    locator.registerSingleton(std::make_shared<MatchUsersCubit>());
}

void servicesLocatorInit()
{
    auto &locator = ServiceLocator::instance();
    if (!locator.isRegistered<MediaDeviceSource>())
        locator.registerLazySingleton<MediaDeviceSource>([] { return MediaDevicesLibrary::createSource(); });
    if (!locator.isRegistered<RoomClientFactory>())
        locator.registerLazySingleton<RoomClientFactory>(
            [] { return std::make_shared<WebEngineRoomClientFactory>(); });
    // The whole block sits behind the check because it also hands the channel to SessionServices;
    // a channel registered earlier is left alone, and that hand-over is then skipped too.
    if (!locator.isRegistered<SocketsService>()) {
        liveChannelLogger().debug(QStringLiteral("Registering SocketsService singleton..."));
        SocketsService::Dependencies dependencies;
        // Looked up once, now: hooks registered after this point do not reach the channel. The
        // three callbacks below are instead evaluated whenever the channel calls them.
        dependencies.shell = locator.find<LiveShellHooks>();
        dependencies.profileUsername = &profileUsername;
        dependencies.selectedMatchId = &selectedMatchId;
        dependencies.currentSession = [] { return SessionLifetime::instance().current(); };
        auto channel = std::make_shared<SocketsService>(std::move(dependencies));
        // Sign-in and sign-up start the channel through the session services:
        // they must reach this very instance.
        SessionServices::setLiveChannel(channel);
        locator.registerSingleton(std::move(channel));
    }
    if (!locator.isRegistered<NetbirdCliService>()) {
        liveChannelLogger().debug(QStringLiteral("Registering NetbirdCliService singleton..."));
        locator.registerSingleton(std::make_shared<NetbirdCliService>());
    }
}

void updaterLocatorInit(std::shared_ptr<DesktopUpdaterController> controller)
{
    auto &locator = ServiceLocator::instance();
    // A null controller, which createController returns on failure, leaves the type unregistered,
    // so lookups must allow for its absence.
    if (controller && !locator.isRegistered<DesktopUpdaterController>())
        locator.registerSingleton(std::move(controller));
}
