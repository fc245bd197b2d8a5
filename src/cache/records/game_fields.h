#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fields of the "game" table, in column order (see record_fields.h).
#define GAME_FIELDS(REQUIRED, OPTIONAL)                                                                      \
    REQUIRED(id, QString, "id")                                                                              \
    REQUIRED(name, QString, "name")                                                                          \
    REQUIRED(slug, QString, "slug")                                                                          \
    REQUIRED(apiId, qint64, "api_id", .constraint = "UNIQUE")                                                \
    REQUIRED(platforms, QList<PlatformId>, "platforms")                                                      \
    OPTIONAL(background, std::optional<QString>, "background")                                               \
    REQUIRED(screenshots, QStringList, "screenshots")                                                        \
    REQUIRED(description, QString, "description")                                                            \
    OPTIONAL(lastUpdated, Moment, "last_updated", .defaultsToNow = true)
