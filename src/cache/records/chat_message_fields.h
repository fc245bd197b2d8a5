#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QString>
#include <optional>

// The fields of the "chat_message" table, in column order (see record_fields.h).
#define CHAT_MESSAGE_FIELDS(REQUIRED, OPTIONAL)                                                              \
    REQUIRED(id, QString, "id")                                                                              \
    REQUIRED(status, ChatMessageStatus, "status")                                                            \
    REQUIRED(content, QString, "content")                                                                    \
    REQUIRED(conversation, QString, "conversation")                                                          \
    REQUIRED(creator, QString, "creator", .constraint = "REFERENCES user (id)")                              \
    REQUIRED(date, Moment, "date")                                                                           \
    OPTIONAL(updatedAt, std::optional<Moment>, "updated_at")                                                 \
    OPTIONAL(parentMessage, std::optional<QString>, "parent_message",                                        \
             .constraint = "REFERENCES chat_message (id)")                                                   \
    REQUIRED(type, ChatMessageType, "type")                                                                  \
    OPTIONAL(pending, bool, "pending", .defaultSql = "0")
