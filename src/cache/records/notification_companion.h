#pragma once

#include "cache/sql/column_values.h"
#include "cache/sql/value.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A partial update of the "notification" table: each slot present or absent.
// Written through an upsert, it inserts the row or overwrites only the present
// columns. Two records are equal when they write the same columns with the same
// stored values.
struct NotificationCompanion {
    Value<QString> id{};
    Value<NotificationType> type{};
    Value<QString> title{};
    Value<std::optional<QString>> thumb{};
    Value<std::optional<QString>> sender{};
    Value<QString> path{};
    Value<bool> read{};
    Value<Moment> date{};
    Value<Moment> createdAt{};
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // The required columns present, every other slot absent unless given.
    static NotificationCompanion insert(QString id, NotificationType type, QString title, QString path,
                                        bool read, Moment date, Value<std::optional<QString>> thumb = {},
                                        Value<std::optional<QString>> sender = {},
                                        Value<Moment> createdAt = {}, Value<qint64> rowid = {});
    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "NotificationCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const NotificationCompanion &other) const { return toColumns() == other.toColumns(); }
};

size_t qHash(const NotificationCompanion &record, size_t seed = 0);
