#pragma once

#include "cache/records/record_fields.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The fields of the "attachment" table, in column order (see record_fields.h).
#define ATTACHMENT_FIELDS(REQUIRED, OPTIONAL)                                                                \
    REQUIRED(id, QString, "id")                                                                              \
    REQUIRED(message, QString, "message", .constraint = "REFERENCES chat_message (id)")                      \
    OPTIONAL(thumb, std::optional<QString>, "thumb")                                                         \
    REQUIRED(file, QString, "file")                                                                          \
    REQUIRED(type, AttachmentType, "type")                                                                   \
    REQUIRED(createdAt, Moment, "created_at")                                                                \
    OPTIONAL(updatedAt, std::optional<Moment>, "updated_at")
