#pragma once

#include "cache/records/notification_details.h"
#include "state/record_list_model.h"

// One row per notification with its sender.
class NotificationListModel : public RecordListModel {
    Q_OBJECT

public:
    enum Roles {
        // The notification's service id.
        IdRole = Qt::UserRole + 1,
        // NotificationType.
        TypeRole,
        TitleRole,
        // Image address, or undefined.
        ThumbRole,
        // Where a click leads: a user id, a match id or a route.
        PathRole,
        ReadRole,
        // The notification's date as a local QDateTime.
        DateRole,
        // The sender's row as a map ("id", "name", "username", "thumb", ...), or undefined.
        SenderRole,
    };
    Q_ENUM(Roles)

    explicit NotificationListModel(QObject *parent = nullptr);

    void setNotifications(const QList<NotificationDetails> &notifications);
};
