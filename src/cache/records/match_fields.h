#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fields of the "match" table, in column order (see record_fields.h). The column
// "private" is the member `private_`: the word is reserved in C++.
#define MATCH_FIELDS(REQUIRED, OPTIONAL)                                                                     \
    REQUIRED(id, QString, "id")                                                                              \
    REQUIRED(game, QString, "game", .constraint = "REFERENCES game (id)")                                    \
    REQUIRED(title, QString, "title")                                                                        \
    REQUIRED(platform, PlatformId, "platform")                                                               \
    REQUIRED(date, Moment, "date")                                                                           \
    REQUIRED(user, QString, "user", .constraint = "REFERENCES user (id)")                                    \
    REQUIRED(description, QString, "description")                                                            \
    REQUIRED(duration, qint64, "duration")                                                                   \
    REQUIRED(private_, bool, "private")                                                                      \
    OPTIONAL(tournament, std::optional<QString>, "tournament")                                               \
    REQUIRED(status, MatchStatus, "status")                                                                  \
    REQUIRED(joined, QStringList, "joined")                                                                  \
    REQUIRED(inviteds, QStringList, "inviteds")                                                              \
    REQUIRED(blockedUsers, QStringList, "blocked_users")                                                     \
    REQUIRED(createdAt, Moment, "created_at")                                                                \
    OPTIONAL(lastUpdated, Moment, "last_updated", .defaultsToNow = true)                                     \
    OPTIONAL(updatedAt, std::optional<Moment>, "updated_at")                                                 \
    OPTIONAL(lanEnabled, bool, "lan_enabled", .defaultSql = "0")
