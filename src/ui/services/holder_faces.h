/*
 * Makes the C++ state holders known to QML from one place, so that their own headers need no QML
 * registration. A face struct is never the type QML sees: QML_FOREIGN names the real class and
 * QML_NAMED_ELEMENT the name it gets. The holders are singletons built on LocatorFace, while the
 * list model and the enumerations are registered without it.
 */
#pragma once

#include "state/chats/chats_bloc.h"
#include "state/chats/message_bloc.h"
#include "state/friendships/friendships_bloc.h"
#include "state/games/game_data_bloc.h"
#include "state/games/platform_games_bloc.h"
#include "state/games/platform_games_list_model.h"
#include "state/matches/match_minutes_cubit.h"
#include "state/matches/match_users_cubit.h"
#include "state/matches/matches_bloc.h"
#include "state/matches/platform_game_matches_bloc.h"
#include "state/notifications/notifications_bloc.h"
#include "state/user/user_bloc.h"
#include "ui/services/locator_face.h"

#include <QQmlEngine>

// The shared enumerations, as the type "Enums" of QML (Enums.available ...).
namespace EnumsFace {
// Gives this namespace the meta-object that the registration macros below need; the enumerators
// themselves come from Enums.
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Enums)
QML_NAMED_ELEMENT(Enums)
} // namespace EnumsFace

// QML singletons for the shared state holders of the service locator.

struct UserBlocFace : LocatorFace<UserBloc> {
    // Makes moc read the struct and its macros. The class in LocatorFace<...> and the one in
    // QML_FOREIGN must be the same, here and in the faces below.
    Q_GADGET
    QML_FOREIGN(UserBloc)
    QML_NAMED_ELEMENT(UserBloc)
    QML_SINGLETON
};

struct GameDataBlocFace : LocatorFace<GameDataBloc> {
    Q_GADGET
    QML_FOREIGN(GameDataBloc)
    QML_NAMED_ELEMENT(GameDataBloc)
    QML_SINGLETON
};

struct MessageBlocFace : LocatorFace<MessageBloc> {
    Q_GADGET
    QML_FOREIGN(MessageBloc)
    QML_NAMED_ELEMENT(MessageBloc)
    QML_SINGLETON
};

struct PlatformGamesBlocFace : LocatorFace<PlatformGamesBloc> {
    Q_GADGET
    QML_FOREIGN(PlatformGamesBloc)
    QML_NAMED_ELEMENT(PlatformGamesBloc)
    QML_SINGLETON
};

// The platform carousels' model, for the property that hands it to QML.
struct PlatformGamesListModelFace {
    // No LocatorFace and no singleton, since the model is reached through its holder. QML can use
    // the type, but trying to create one gives the error text below.
    Q_GADGET
    QML_FOREIGN(PlatformGamesListModel)
    QML_NAMED_ELEMENT(PlatformGamesListModel)
    QML_UNCREATABLE("made by the platform games holder")
};

struct ChatsBlocFace : LocatorFace<ChatsBloc> {
    Q_GADGET
    QML_FOREIGN(ChatsBloc)
    QML_NAMED_ELEMENT(ChatsBloc)
    QML_SINGLETON
};

struct NotificationsBlocFace : LocatorFace<NotificationsBloc> {
    // NotificationActions uses the same holder from C++, so loads it starts show here too.
    Q_GADGET
    QML_FOREIGN(NotificationsBloc)
    QML_NAMED_ELEMENT(NotificationsBloc)
    QML_SINGLETON
};

struct MatchesBlocFace : LocatorFace<MatchesBloc> {
    Q_GADGET
    QML_FOREIGN(MatchesBloc)
    QML_NAMED_ELEMENT(MatchesBloc)
    QML_SINGLETON
};

struct PlatformGameMatchesBlocFace : LocatorFace<PlatformGameMatchesBloc> {
    Q_GADGET
    QML_FOREIGN(PlatformGameMatchesBloc)
    QML_NAMED_ELEMENT(PlatformGameMatchesBloc)
    QML_SINGLETON
};

struct FriendshipsBlocFace : LocatorFace<FriendshipsBloc> {
    Q_GADGET
    QML_FOREIGN(FriendshipsBloc)
    QML_NAMED_ELEMENT(FriendshipsBloc)
    QML_SINGLETON
};

struct MatchMinutesCubitFace : LocatorFace<MatchMinutesCubit> {
    Q_GADGET
    QML_FOREIGN(MatchMinutesCubit)
    QML_NAMED_ELEMENT(MatchMinutesCubit)
    QML_SINGLETON
};

struct MatchUsersCubitFace : LocatorFace<MatchUsersCubit> {
    // A further holder needs its full header included above, because QML_FOREIGN works on the
    // complete class.
    Q_GADGET
    QML_FOREIGN(MatchUsersCubit)
    QML_NAMED_ELEMENT(MatchUsersCubit)
    QML_SINGLETON
};
