#pragma once

#include "api/notifications_service.h"
#include "cache/app_database.h"
#include "cache/records/notification_companion.h"
#include "cache/records/notification_details.h"
#include "cache/repository_clock.h"
#include "cache/sql/live_list.h"
#include "cache/user_repository.h"
#include "core/logger.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The signed-in user's in-app notifications, each stored after its sender's
// row and listed with it, newest date first and then id descending. Pages of
// 20 follow a cursor by keyset and are completed from the service when the
// cache runs short. Failures go to its own logger and are passed on. It must
// outlive its calls and the live lists it made.
class NotificationRepository {
public:
    static constexpr qint64 pageSize = 20;

    explicit NotificationRepository(AppDatabase &database, RepositoryClock clock = {});

    QCoro::Task<qint64> insertNotification(NotificationCompanion companion);
    // Fetches the senders missing from the cache in one request, then writes
    // every record in one transaction.
    QCoro::Task<> insertOrUpdateMany(QList<NotificationCompanion> companions);
    // Stores the service's page after the cursor notification (the newest page without one).
    QCoro::Task<> updateData(std::optional<QString> cursor);
    // Up to 20 cached notifications after the cursor notification (the newest
    // without one, or when the cursor is not cached). With `refresh` the
    // service's page is stored first; a short page after a cursor is completed
    // from the service and read again.
    QCoro::Task<QList<NotificationDetails>> getUserNotifications(std::optional<QString> cursor, bool refresh);
    // Every cached notification with its sender.
    LiveList<NotificationDetails> *watchAllNotifications(QObject *parent = nullptr);
    QCoro::Task<qint64> unreadNotificationsCount();
    QCoro::Task<qint64> readAllNotifications();
    QCoro::Task<qint64> deleteNotification(QString id);
    // Deletes the sender's connection-request notifications only.
    QCoro::Task<qint64> deleteRequestNotification(QString senderId);
    QCoro::Task<qint64> deleteNotifications();

    // The cached page after the cursor row (the newest page without one):
    // date, then id, descending, with each sender.
    SelectQuery pageQuery(const std::optional<NotificationData> &cursor) const;

private:
    QCoro::Task<qint64> storeOne(NotificationCompanion companion);
    QCoro::Task<> storeMany(QList<NotificationCompanion> companions);
    QCoro::Task<> fetchPage(std::optional<QString> cursor);
    QCoro::Task<QList<NotificationDetails>> loadPage(std::optional<QString> cursor, bool refresh);
    QCoro::Task<QList<NotificationDetails>> cachedPage(std::optional<QString> cursor);
    QCoro::Task<qint64> countUnread();
    QCoro::Task<qint64> logged(QCoro::Task<qint64> work);
    SelectQuery withSenders() const;

    AppDatabase *m_database;
    NotificationsService m_service;
    Logger m_logger;
    UserRepository m_users;
};
