#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fields of the "notification" table, in column order (see record_fields.h).
#define NOTIFICATION_FIELDS(REQUIRED, OPTIONAL)                                                              \
    REQUIRED(id, QString, "id")                                                                              \
    REQUIRED(type, NotificationType, "type")                                                                 \
    REQUIRED(title, QString, "title")                                                                        \
    OPTIONAL(thumb, std::optional<QString>, "thumb")                                                         \
    OPTIONAL(sender, std::optional<QString>, "sender", .constraint = "REFERENCES user (id)")                 \
    REQUIRED(path, QString, "path")                                                                          \
    REQUIRED(read, bool, "read")                                                                             \
    REQUIRED(date, Moment, "date")                                                                           \
    OPTIONAL(createdAt, Moment, "created_at", .defaultsToNow = true)
