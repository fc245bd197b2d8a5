#pragma once

#include "cache/records/user_fields.h"
#include "cache/sql/column_values.h"
#include "cache/sql/value_serializer.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A row of the "user" table (the users the client has met (authors, friends, owners, players, senders)): one
// field per column, in column order; compared field by field.
struct UserData {
    USER_FIELDS(QUORVANE_ROW_FIELD, QUORVANE_ROW_FIELD)

    // Every column with its stored value; a NULL column whose field is none is left out.
    ColumnValues toColumns() const;
    // The JSON form, every field under its row field name (a none field as null).
    QJsonObject toJson(const ValueSerializer &serializer = ValueSerializer::defaultSerializer()) const;
    // "UserData(field: value, ...)"
    QString toString() const;

    bool operator==(const UserData &) const = default;

    QUORVANE_FOR_EACH_FIELD(USER_FIELDS)
};

size_t qHash(const UserData &row, size_t seed = 0);
