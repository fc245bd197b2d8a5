#pragma once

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
    Value<QString> id{};
    Value<QString> user{};
    Value<FriendshipStatus> status{};
    Value<Moment> createdAt{};
    Value<Moment> lastUpdated{};
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // The required columns present, every other slot absent unless given.
    static FriendshipCompanion insert(QString id, QString user, FriendshipStatus status, Moment createdAt,
                                      Value<Moment> lastUpdated = {}, Value<qint64> rowid = {});
    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "FriendshipCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const FriendshipCompanion &other) const { return toColumns() == other.toColumns(); }
};

size_t qHash(const FriendshipCompanion &record, size_t seed = 0);
