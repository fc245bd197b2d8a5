/*
 * Turns events about the signed-in user into published states. A profile from the service or from
 * a saved record is published first and then kept for the next start; a profile read back from the
 * store is published as unconfirmed and only its cache row is written again. Image, chat room and
 * logout events change the state alone.
 */
#include "state/user/user_bloc.h"

#include "core/debug_output.h"
#include "core/failures.h"
#include "state/state_log.h"
#include "state/user/profile_request.h"

namespace {

// The loaded profile's fields as state changes.
UserState::Changes profileChanges(const User &user)
{
    // subscriptionStatus is not among these fields; the handlers that take it from the profile add
    // it themselves.
    return {
        .loadedUser = true,
        .name = user.name,
        .email = user.email,
        .username = user.username,
        .platforms = user.platforms,
        .image = user.image,
        .thumb = user.thumb,
        .id = user.id,
        .availability = user.availability,
        .confirmed = true,
    };
}

} // namespace

UserBloc::UserBloc(QObject *parent)
    : UserBloc(KnownProfile(), parent)
{
}

UserBloc::UserBloc(KnownProfile knownProfile, QObject *parent)
    : StateHolder(UserState{}, parent)
    , m_knownProfile(std::move(knownProfile))
{
    on(&UserBloc::loadInfo);
    on(&UserBloc::updateDataFromRecord);
    on(&UserBloc::showKnownProfile);
    on(&UserBloc::replaceImages);
    on(&UserBloc::replaceChatRoom);
    on(&UserBloc::logOutUser);
}

QVariantList UserBloc::platforms() const
{
    QVariantList platforms;
    for (qint64 platform : state().platforms) {
        platforms << platform;
    }
    return platforms;
}

void UserBloc::updateData(const QJsonObject &user)
{
    // The object is parsed before an event is made, so a record that does not parse leaves the
    // state and the kept profile untouched.
    try {
        add(UpdateData{{}, User::fromJson(user)});
    } catch (const Exception &error) {
        DebugOutput::write(stateLog(),
                           QStringLiteral("UserBloc.updateData: not a user record: ") + error.toString());
    }
}

QCoro::Task<> UserBloc::loadInfo(GetInfo, Publisher publisher)
{
    // Both are copied into the coroutine's frame, so the steps after the request do not reach back
    // into the holder's members.
    const UserService service = m_service;
    const KnownProfile knownProfile = m_knownProfile;
    const User user = co_await ProfileRequest::fetch(service);
    // Published before it is kept, so the view does not wait for the cache or the keyring. If the
    // fetch throws, neither step runs.
    publisher.publish(publisher.state().copyWith(profileChanges(user)));
    co_await knownProfile.keep(user);
}

QCoro::Task<> UserBloc::updateDataFromRecord(UpdateData event, Publisher publisher)
{
    // The event is held by value in the coroutine's frame, so this reference stays valid across
    // the co_await.
    const User &user = event.user;
    UserState::Changes changes = profileChanges(user);
    changes.subscriptionStatus = user.subscriptionStatus;
    publisher.publish(publisher.state().copyWith(changes));
    co_await m_knownProfile.keep(user);
}

QCoro::Task<> UserBloc::showKnownProfile(ShowKnownProfile event, Publisher publisher)
{
    // The known profile only fills a gap: if the service's answer was published first, it must not
    // be replaced by an older one.
    if (publisher.state().loadedUser)
        co_return;
    UserState::Changes changes = profileChanges(event.user);
    changes.subscriptionStatus = event.user.subscriptionStatus;
    // Has to follow profileChanges, which sets confirmed to true.
    changes.confirmed = false;
    publisher.publish(publisher.state().copyWith(changes));
    // restoreRow rather than keep: the text is already in the store, and keep would stamp the row
    // as refreshed now.
    co_await m_knownProfile.restoreRow(event.user);
}

QCoro::Task<> UserBloc::replaceImages(UpdateImages event, Publisher publisher)
{
    publisher.publish(publisher.state().copyWith({.image = event.image, .thumb = event.thumb}));
    co_return;
}

QCoro::Task<> UserBloc::replaceChatRoom(UpdateChatRoom event, Publisher publisher)
{
    publisher.publish(publisher.state().copyWith({.chatRoom = event.room}));
    co_return;
}

QCoro::Task<> UserBloc::logOutUser(UserLogOut, Publisher publisher)
{
    // The state is built anew instead of copied with changes, so no profile field carries over by
    // being forgotten; the current room is the one value handed on.
    publisher.publish(UserState::signedOut(publisher.state().chatRoom));
    co_return;
}
