#pragma once

#include "cache/records/notification_data.h"
#include "cache/records/user_data.h"

#include <optional>

// A notification row with its sender's row: none when the notification has no
// sender or the sender's row is not cached.
struct NotificationDetails {
    NotificationData notification;
    std::optional<UserData> sender;
};
