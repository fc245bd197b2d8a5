/*
 * Derives new notification states from existing ones, which stay unchanged. The unread count is
 * not recounted when the data changes, so a caller that replaces the list passes both.
 */
#include "state/notifications/notifications_state.h"

#include <algorithm>

qint64 NotificationsState::unreadIn(const QList<NotificationDetails> &items)
{
    return std::count_if(items.cbegin(), items.cend(),
                         [](const NotificationDetails &item) { return !item.notification.read; });
}

NotificationsState NotificationsState::copyWith(BlocStatus status) const
{
    return copyWith(status, Changes{});
}

NotificationsState NotificationsState::copyWith(BlocStatus status, Changes changes) const
{
    // An unset field keeps the old value, while a set false, 0 or empty list replaces it.
    return NotificationsState{changes.data.value_or(data), changes.hasReachedMax.value_or(hasReachedMax),
                              status, changes.unreadCount.value_or(unreadCount)};
}
