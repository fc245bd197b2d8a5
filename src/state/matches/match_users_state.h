#pragma once

#include "models/user.h"

#include <QList>

// The users invited to the match being created, the most recently added first.
// Equality over the list.
struct MatchUsersState {
    QList<ChatUser> users;

    MatchUsersState copyWith(QList<ChatUser> users) const;
    bool operator==(const MatchUsersState &) const = default;
};
