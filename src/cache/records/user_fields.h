#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fields of the "user" table, in column order (see record_fields.h).
#define USER_FIELDS(REQUIRED, OPTIONAL)                                                                      \
    REQUIRED(id, QString, "id")                                                                              \
    REQUIRED(name, QString, "name")                                                                          \
    REQUIRED(username, QString, "username")                                                                  \
    REQUIRED(thumb, QString, "thumb")                                                                        \
    REQUIRED(image, QString, "image")                                                                        \
    OPTIONAL(lastUpdated, Moment, "last_updated", .defaultsToNow = true)                                     \
    REQUIRED(subscriptionStatus, SubscriptionStatus, "subscription_status")
