#pragma once

// The events of NotificationsBloc.
struct NotificationsEvent {};

// Loads the next page; with reload, the newest page again, refreshed from the service.
struct LoadNotifications : NotificationsEvent {
    bool reload = false;
};

// Follows every cached notification; a new one replaces the previous follow.
struct WatchNotifications : NotificationsEvent {};

struct RestoreNotificationsState : NotificationsEvent {};
