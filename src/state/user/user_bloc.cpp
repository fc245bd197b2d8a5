#include "state/user/user_bloc.h"

#include "core/debug_output.h"
#include "core/failures.h"
#include "state/state_log.h"

namespace {

// The loaded profile's fields as state changes.
UserState::Changes profileChanges(const User &user)
{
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
    };
}

} // namespace

UserBloc::UserBloc(QObject *parent)
    : StateHolder(UserState{}, parent)
{
    on(&UserBloc::loadInfo);
    on(&UserBloc::updateDataFromRecord);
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
    try {
        add(UpdateData{{}, User::fromJson(user)});
    } catch (const Exception &error) {
        DebugOutput::write(stateLog(),
                           QStringLiteral("UserBloc.updateData: not a user record: ") + error.toString());
    }
}

QCoro::Task<> UserBloc::loadInfo(GetInfo, Publisher publisher)
{
    const UserService service = m_service;
    const User user = co_await service.getUserInfo();
    publisher.publish(publisher.state().copyWith(profileChanges(user)));
}

QCoro::Task<> UserBloc::updateDataFromRecord(UpdateData event, Publisher publisher)
{
    const User &user = event.user;
    UserState::Changes changes = profileChanges(user);
    changes.subscriptionStatus = user.subscriptionStatus;
    publisher.publish(publisher.state().copyWith(changes));
    co_return;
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
    publisher.publish(UserState::signedOut(publisher.state().chatRoom));
    co_return;
}
