#pragma once

#include "cache/records/user_fields.h"
#include "cache/sql/column_values.h"
#include "cache/sql/value.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A partial update of the "user" table: each slot present or absent.
// Written through an upsert, it inserts the row or overwrites only the present
// columns. Two records are equal when they write the same columns with the same
// stored values.
struct UserCompanion {
    USER_FIELDS(QUORVANE_COMPANION_FIELD, QUORVANE_COMPANION_FIELD)
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // The required columns present, every other slot absent unless given.
    QUORVANE_COMPANION_INSERT(UserCompanion, USER_FIELDS)
    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "UserCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const UserCompanion &other) const { return toColumns() == other.toColumns(); }

    QUORVANE_FOR_EACH_FIELD(USER_FIELDS)
};

size_t qHash(const UserCompanion &record, size_t seed = 0);
