#pragma once

#include "cache/sql/column_values.h"
#include "cache/sql/value.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A partial update of the "game" table: each slot present or absent.
// Written through an upsert, it inserts the row or overwrites only the present
// columns. Two records are equal when they write the same columns with the same
// stored values.
struct GameCompanion {
    Value<QString> id{};
    Value<QString> name{};
    Value<QString> slug{};
    Value<qint64> apiId{};
    Value<QList<PlatformId>> platforms{};
    Value<std::optional<QString>> background{};
    Value<QStringList> screenshots{};
    Value<QString> description{};
    Value<Moment> lastUpdated{};
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // The required columns present, every other slot absent unless given.
    static GameCompanion insert(QString id, QString name, QString slug, qint64 apiId,
                                QList<PlatformId> platforms, QStringList screenshots, QString description,
                                Value<std::optional<QString>> background = {}, Value<Moment> lastUpdated = {},
                                Value<qint64> rowid = {});
    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "GameCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const GameCompanion &other) const { return toColumns() == other.toColumns(); }
};

size_t qHash(const GameCompanion &record, size_t seed = 0);
