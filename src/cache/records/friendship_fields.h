#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fields of the "friendship" table, in column order (see record_fields.h).
#define FRIENDSHIP_FIELDS(REQUIRED, OPTIONAL)                                                                \
    REQUIRED(id, QString, "id")                                                                              \
    REQUIRED(user, QString, "user", .constraint = "REFERENCES user (id)")                                    \
    REQUIRED(status, FriendshipStatus, "status")                                                             \
    REQUIRED(createdAt, Moment, "created_at")                                                                \
    OPTIONAL(lastUpdated, Moment, "last_updated", .defaultsToNow = true)
