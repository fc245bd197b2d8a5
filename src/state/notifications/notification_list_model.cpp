/*
 * Turns notifications with their senders into rows for the view, one value per role, and replaces
 * all rows at each call.
 */
#include "state/notifications/notification_list_model.h"

#include "models/shown_text.h"

#include <QDateTime>

// The names follow the order of Roles, and so must the values of each Row below; a new role has to
// go into all three at the same place.
NotificationListModel::NotificationListModel(QObject *parent)
    : RecordListModel({"notificationId", "type", "title", "thumb", "path", "read", "date", "sender"}, parent)
{
}

void NotificationListModel::setNotifications(const QList<NotificationDetails> &notifications)
{
    QList<Row> rows;
    rows.reserve(notifications.size());
    for (const NotificationDetails &item : notifications) {
        const NotificationData &notification = item.notification;
        // A missing thumb or sender becomes an invalid QVariant, which QML sees as undefined.
        rows << Row{notification.id,
                    QVariant::fromValue(notification.type),
                    ShownText::cut(notification.title),
                    notification.thumb ? QVariant(*notification.thumb) : QVariant(),
                    notification.path,
                    notification.read,
                    QDateTime::fromMSecsSinceEpoch(notification.date.millisecondsSinceEpoch()),
                    item.sender ? QVariant(ShownText::userFields(item.sender->toJson().toVariantMap()))
                                : QVariant()};
    }
    setRows(std::move(rows));
}
