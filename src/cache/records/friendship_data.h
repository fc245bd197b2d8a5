#pragma once

#include "cache/records/friendship_fields.h"
#include "cache/sql/column_values.h"
#include "cache/sql/value_serializer.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A row of the "friendship" table (the signed-in user's friendships, each with the other user's id): one
// field per column, in column order; compared field by field.
struct FriendshipData {
    FRIENDSHIP_FIELDS(QUORVANE_ROW_FIELD, QUORVANE_ROW_FIELD)

    // Every column with its stored value; a NULL column whose field is none is left out.
    ColumnValues toColumns() const;
    // The JSON form, every field under its row field name (a none field as null).
    QJsonObject toJson(const ValueSerializer &serializer = ValueSerializer::defaultSerializer()) const;
    // "FriendshipData(field: value, ...)"
    QString toString() const;

    bool operator==(const FriendshipData &) const = default;

    QUORVANE_FOR_EACH_FIELD(FRIENDSHIP_FIELDS)
};

size_t qHash(const FriendshipData &row, size_t seed = 0);
