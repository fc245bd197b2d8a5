#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fields of the "notifications_config" table, in column order (see record_fields.h).
#define NOTIFICATIONS_CONFIG_FIELDS(REQUIRED, OPTIONAL)                                                      \
    REQUIRED(origin, QString, "origin")                                                                      \
    REQUIRED(type, NotificationConfigurationType, "type")                                                    \
    REQUIRED(status, NotificationConfigurationStatus, "status")                                              \
    OPTIONAL(changeAt, std::optional<Moment>, "change_at")
