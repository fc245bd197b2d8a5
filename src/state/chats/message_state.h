#pragma once

#include "cache/records/chat_message_with_user.h"
#include "models/enumerations.h"
#include "state/shared_records.h"

#include <QString>
#include <optional>

// The messages of one conversation and the counter of unread direct chats. Equality
// over all five fields; the list compares by delivery (SharedRecords).
struct MessageState {
    static constexpr qint64 initialLimit = 50;

    struct Changes {
        std::optional<BlocStatus> status = std::nullopt;
        std::optional<qint64> unreadUserChats = std::nullopt;
        std::optional<SharedRecords<ChatMessageWithUser>> roomMessages = std::nullopt;
        std::optional<qint64> limit = std::nullopt;
        std::optional<bool> hasReachedMax = std::nullopt;
    };

    BlocStatus status = BlocStatus::initial;
    qint64 unreadUserChats = 0;
    // Newest first by the service's full dates, ties in the service's order.
    SharedRecords<ChatMessageWithUser> roomMessages;
    // The row limit of the live query.
    qint64 limit = initialLimit;
    // Nothing older exists.
    bool hasReachedMax = false;

    // "MessagesState { status: BlocStatus.success, hasReachedMax: false, messages: 12 }"
    QString toString() const;

    MessageState copyWith(Changes changes) const;
    bool operator==(const MessageState &) const = default;
};
