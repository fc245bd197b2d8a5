#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fields of the "conversation" table, in column order (see record_fields.h).
#define CONVERSATION_FIELDS(REQUIRED, OPTIONAL)                                                              \
    REQUIRED(id, QString, "id")                                                                              \
    OPTIONAL(unreadCount, qint64, "unread_count", .defaultSql = "0")                                         \
    OPTIONAL(hasReachedEnd, bool, "has_reached_end", .defaultSql = "0")
