#pragma once

#include "cache/records/notification_details.h"
#include "models/enumerations.h"
#include "state/shared_records.h"

#include <optional>

// The in-app notifications with their senders and the bell's unread count. Equality
// over all four fields; the list compares by delivery (SharedRecords).
struct NotificationsState {
    struct Changes {
        std::optional<SharedRecords<NotificationDetails>> data = std::nullopt;
        std::optional<bool> hasReachedMax = std::nullopt;
        std::optional<qint64> unreadCount = std::nullopt;
    };

    // Newest date first, ties by id descending.
    SharedRecords<NotificationDetails> data;
    bool hasReachedMax = false;
    BlocStatus status = BlocStatus::initial;
    // Entries of the list whose read flag is false.
    qint64 unreadCount = 0;

    // The unread entries of a list.
    static qint64 unreadIn(const QList<NotificationDetails> &items);

    NotificationsState copyWith(BlocStatus status) const;
    NotificationsState copyWith(BlocStatus status, Changes changes) const;
    bool operator==(const NotificationsState &) const = default;
};
