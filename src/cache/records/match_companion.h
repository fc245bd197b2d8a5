#pragma once

#include "cache/sql/column_values.h"
#include "cache/sql/value.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A partial update of the "match" table: each slot present or absent.
// Written through an upsert, it inserts the row or overwrites only the present
// columns. Two records are equal when they write the same columns with the same
// stored values.
struct MatchCompanion {
    Value<QString> id{};
    Value<QString> game{};
    Value<QString> title{};
    Value<PlatformId> platform{};
    Value<Moment> date{};
    Value<QString> user{};
    Value<QString> description{};
    Value<qint64> duration{};
    // The column "private"; the word is reserved in C++.
    Value<bool> private_{};
    Value<std::optional<QString>> tournament{};
    Value<MatchStatus> status{};
    Value<QStringList> joined{};
    Value<QStringList> inviteds{};
    Value<QStringList> blockedUsers{};
    Value<Moment> createdAt{};
    Value<Moment> lastUpdated{};
    Value<std::optional<Moment>> updatedAt{};
    Value<bool> lanEnabled{};
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // The required columns present, every other slot absent unless given.
    static MatchCompanion insert(QString id, QString game, QString title, PlatformId platform, Moment date,
                                 QString user, QString description, qint64 duration, bool private_,
                                 MatchStatus status, QStringList joined, QStringList inviteds,
                                 QStringList blockedUsers, Moment createdAt,
                                 Value<std::optional<QString>> tournament = {},
                                 Value<Moment> lastUpdated = {}, Value<std::optional<Moment>> updatedAt = {},
                                 Value<bool> lanEnabled = {}, Value<qint64> rowid = {});
    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "MatchCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const MatchCompanion &other) const { return toColumns() == other.toColumns(); }
};

size_t qHash(const MatchCompanion &record, size_t seed = 0);
