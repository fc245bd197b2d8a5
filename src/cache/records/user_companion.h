#pragma once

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
    Value<QString> id{};
    Value<QString> name{};
    Value<QString> username{};
    Value<QString> thumb{};
    Value<QString> image{};
    Value<Moment> lastUpdated{};
    Value<SubscriptionStatus> subscriptionStatus{};
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // The required columns present, every other slot absent unless given.
    static UserCompanion insert(QString id, QString name, QString username, QString thumb, QString image,
                                SubscriptionStatus subscriptionStatus, Value<Moment> lastUpdated = {},
                                Value<qint64> rowid = {});
    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "UserCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const UserCompanion &other) const { return toColumns() == other.toColumns(); }
};

size_t qHash(const UserCompanion &record, size_t seed = 0);
