#pragma once

#include "cache/records/user_data.h"
#include "models/enumerations.h"

#include <QList>
#include <optional>

// The signed-in user's friends, page after page. Equality over all four fields.
struct FriendshipsState {
    struct Changes {
        std::optional<bool> hasReachedMax = std::nullopt;
        std::optional<QList<UserData>> friendshipsUsers = std::nullopt;
        std::optional<qint64> page = std::nullopt;
    };

    bool hasReachedMax = false;
    BlocStatus status = BlocStatus::initial;
    // The friends' rows: pages in friendship order, each page sorted by name.
    QList<UserData> friendshipsUsers;
    // The next page to load; pages count from 1.
    qint64 page = 1;

    FriendshipsState copyWith(BlocStatus status) const;
    FriendshipsState copyWith(BlocStatus status, Changes changes) const;
    bool operator==(const FriendshipsState &) const = default;
};
