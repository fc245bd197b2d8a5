#pragma once

#include "cache/records/user_chat.h"
#include "models/enumerations.h"
#include "state/shared_records.h"

#include <optional>

// The signed-in user's direct chats and the number waiting for a reply. Equality over
// all four fields; the list compares by delivery (SharedRecords).
struct ChatsState {
    struct Changes {
        std::optional<BlocStatus> status = std::nullopt;
        std::optional<SharedRecords<UserChat>> usersChats = std::nullopt;
        std::optional<bool> hasReachedMax = std::nullopt;
        std::optional<qint64> unreadCount = std::nullopt;
    };

    BlocStatus status = BlocStatus::initial;
    // One entry per friend with a message, newest message first.
    SharedRecords<UserChat> usersChats;
    bool hasReachedMax = false;
    // Chats whose newest message came from the friend and is neither read nor deleted.
    qint64 unreadCount = 0;

    static bool waitsForReply(const UserChat &chat);
    static qint64 waitingIn(const QList<UserChat> &chats);

    ChatsState copyWith(Changes changes) const;
    bool operator==(const ChatsState &) const = default;
};
