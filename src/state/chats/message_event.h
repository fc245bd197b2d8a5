#pragma once

#include "models/enumerations.h"

#include <QString>
#include <optional>

// The events of MessageBloc.
struct MessageEvent {};

// Pages in the messages older than the oldest listed one.
struct MessageFetched : MessageEvent {
    // The conversation: a friendship id (direct chat) or a match id (match chat).
    QString room;
    ChatMessageType type = ChatMessageType::user;
};

// Follows a room's newest messages; a new one ends the previous follow.
struct WatchRoomMessages : MessageEvent {
    QString room;
    // The state's limit when none.
    std::optional<qint64> limit;
};

struct UpdateUnreadUserChatCount : MessageEvent {
    // Added to the counter; may be negative.
    qint64 count = 0;
};

struct RestoreState : MessageEvent {};
