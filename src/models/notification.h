#pragma once

#include "core/moment.h"
#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One in-app notification.
struct NotificationModel {
    QString id;
    // The recipient's user id.
    QString user;
    // A required position; a number outside the order, a text or a missing key fails the read.
    NotificationType type = NotificationType::system;
    QString title;
    // Picture address.
    std::optional<QString> thumb;
    // The user whose action caused it.
    std::optional<QString> sender;
    // Its target as the service gives it (the match id of a match invitation).
    QString path;
    bool read = false;
    Moment date;

    static NotificationModel fromJson(const QJsonValue &value);
    // "thumb" and "sender" are null when none.
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const NotificationModel &) const = default;
};
