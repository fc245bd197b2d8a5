#pragma once

#include "cache/notification_repository.h"
#include "core/state_holder.h"
#include "state/notifications/notification_list_model.h"
#include "state/notifications/notifications_event.h"
#include "state/notifications/notifications_state.h"

#include <algorithm>
#include <limits>

class RepositoryManager;

// The process-wide holder of the in-app notifications and the bell's unread count.
// Loads page the repository's list 20 at a time (asking the service as needed); a
// live query of every cached notification keeps the list current whoever writes it.
class NotificationsBloc : public StateHolder<NotificationsState, NotificationsEvent> {
    Q_OBJECT
    Q_PROPERTY(NotificationListModel *data READ data CONSTANT)
    Q_PROPERTY(bool hasReachedMax READ hasReachedMax NOTIFY stateChanged)
    Q_PROPERTY(Enums::BlocStatus status READ status NOTIFY stateChanged)
    // An int for QML, which has no 64-bit integer; a badge never counts that far.
    Q_PROPERTY(int unreadCount READ unreadBadgeCount NOTIFY stateChanged)

public:
    static constexpr qsizetype pageSize = 20;

    explicit NotificationsBloc(QObject *parent = nullptr);
    NotificationsBloc(RepositoryManager &repositories, QObject *parent);

    NotificationListModel *data() const { return m_model; }
    bool hasReachedMax() const { return state().hasReachedMax; }
    BlocStatus status() const { return state().status; }
    qint64 unreadCount() const { return state().unreadCount; }
    int unreadBadgeCount() const
    {
        return int(std::min<qint64>(unreadCount(), std::numeric_limits<int>::max()));
    }

    Q_INVOKABLE void load(bool reload) { add(LoadNotifications{{}, reload}); }
    Q_INVOKABLE void watch() { add(WatchNotifications{}); }
    Q_INVOKABLE void restore() { add(RestoreNotificationsState{}); }

private:
    // A failed load publishes failure, keeps the list and escapes.
    QCoro::Task<> loadNotifications(LoadNotifications event, Publisher publisher);
    // A failed delivery publishes failure and the follow goes on.
    QCoro::Task<> watchNotifications(WatchNotifications event, Publisher publisher);
    QCoro::Task<> restoreState(RestoreNotificationsState event, Publisher publisher);

    NotificationRepository *m_notifications;
    NotificationListModel *m_model;
};
