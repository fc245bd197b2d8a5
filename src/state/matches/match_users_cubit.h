#pragma once

#include "core/state_holder.h"
#include "state/matches/chat_user_list_model.h"
#include "state/matches/match_users_state.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// Keeps the users invited to the match being created while the create-match form and
// its partner search come and go. The partner search adds and removes users, the form
// sends their ids with the new match, and a created match, the partner search going
// away and logout empty the list.
class MatchUsersCubit : public StateHolder<MatchUsersState> {
    Q_OBJECT
    // Each user as its JSON object ("_id", "name", "thumb", "username"), in list order.
    Q_PROPERTY(QVariantList users READ usersForView NOTIFY stateChanged)
    // The same users as a list model, for list views.
    Q_PROPERTY(ChatUserListModel *userList READ userList CONSTANT)

public:
    explicit MatchUsersCubit(QObject *parent = nullptr);

    // Puts the user first. A user already listed is not looked for: the partner search
    // adds only users whose id is not listed.
    void addUser(ChatUser user);
    // The same for a row of a view (the four keys of a user's JSON object). A row
    // that is no user changes nothing and writes a debug line.
    Q_INVOKABLE void addUser(const QVariantMap &row);
    // Removes the entry at that position (0 = first). A position outside the list
    // changes nothing and writes a debug line.
    Q_INVOKABLE void deleteUser(int index);
    // The listed users' ids, in list order; publishes nothing.
    Q_INVOKABLE QStringList getUsersId() const;
    Q_INVOKABLE void restore();

    QVariantList usersForView() const;
    ChatUserListModel *userList() const { return m_userList; }

private:
    ChatUserListModel *m_userList;
};
