#pragma once

#include "cache/records/friendship_fields.h"
#include "cache/sql/column_values.h"
#include "cache/sql/value.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A partial update of the "friendship" table: each slot present or absent.
// Written through an upsert, it inserts the row or overwrites only the present
// columns. Two records are equal when they write the same columns with the same
// stored values.
struct FriendshipCompanion {
    FRIENDSHIP_FIELDS(QUORVANE_COMPANION_FIELD, QUORVANE_COMPANION_FIELD)
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // The required columns present, every other slot absent unless given.
    QUORVANE_COMPANION_INSERT(FriendshipCompanion, FRIENDSHIP_FIELDS)
    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "FriendshipCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const FriendshipCompanion &other) const { return toColumns() == other.toColumns(); }

    QUORVANE_FOR_EACH_FIELD(FRIENDSHIP_FIELDS)
};

size_t qHash(const FriendshipCompanion &record, size_t seed = 0);
