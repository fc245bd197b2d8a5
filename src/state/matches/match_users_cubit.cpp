/*
 * Keeps the invited users as an immutable state: adding, removing and restoring each publish a
 * whole new list. A state change then refills the list model, while the id list and the view's
 * maps are built afresh from the state on each call.
 */
#include "state/matches/match_users_cubit.h"

#include "core/debug_output.h"
#include "core/logger.h"
#include "state/state_log.h"

#include <QJsonObject>

MatchUsersCubit::MatchUsersCubit(QObject *parent)
    : StateHolder(MatchUsersState{}, parent)
    , m_userList(new ChatUserListModel(this))
{
    // Keeps the model in step with the state, so the methods below only have to publish.
    connect(this, &StateHolderBase::stateChanged, this, [this] { m_userList->setUsers(state().users); });
}

void MatchUsersCubit::addUser(ChatUser user)
{
    QList<ChatUser> users = state().users;
    users.prepend(std::move(user));
    publish(state().copyWith(std::move(users)));
}

void MatchUsersCubit::addUser(const QVariantMap &row)
{
    // Reading the row may throw; the catch keeps that from reaching the calling view, and the list
    // stays as it was.
    try {
        addUser(ChatUser::fromJson(QJsonObject::fromVariantMap(row)));
    } catch (...) {
        DebugOutput::write(stateLog(), QStringLiteral("MatchUsersCubit.addUser: not a user: ") +
                                           describeError(std::current_exception()));
    }
}

void MatchUsersCubit::deleteUser(int index)
{
    const QList<ChatUser> &current = state().users;
    // With 3 users, positions 0 to 2 pass, while -1 and 3 are turned away before removeAt.
    if (index < 0 || index >= current.size()) {
        DebugOutput::write(stateLog(),
                           QStringLiteral("MatchUsersCubit.deleteUser: no user at position %1 of %2")
                               .arg(index)
                               .arg(current.size()));
        return;
    }
    QList<ChatUser> users = current;
    users.removeAt(index);
    publish(state().copyWith(std::move(users)));
}

QStringList MatchUsersCubit::getUsersId() const
{
    QStringList ids;
    ids.reserve(state().users.size());
    for (const ChatUser &user : state().users) {
        ids << user.id;
    }
    return ids;
}

void MatchUsersCubit::restore()
{
    // The empty braces stand for an empty user list.
    publish(state().copyWith({}));
}

QVariantList MatchUsersCubit::usersForView() const
{
    QVariantList users;
    users.reserve(state().users.size());
    for (const ChatUser &user : state().users) {
        users << user.toJson().toVariantMap();
    }
    return users;
}
