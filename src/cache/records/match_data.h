#pragma once

#include "cache/records/match_fields.h"
#include "cache/sql/column_values.h"
#include "cache/sql/value_serializer.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A row of the "match" table (the matches the client has fetched or received): one field per column,
// in column order; compared field by field.
struct MatchData {
    MATCH_FIELDS(QUORVANE_ROW_FIELD, QUORVANE_ROW_FIELD)

    // Every column with its stored value; a NULL column whose field is none is left out.
    ColumnValues toColumns() const;
    // The JSON form, every field under its row field name (a none field as null).
    QJsonObject toJson(const ValueSerializer &serializer = ValueSerializer::defaultSerializer()) const;
    // A row from its JSON form, read through the default serializer; a missing or mistyped
    // key, or a position outside its enumeration, throws (TypeError, RangeError).
    static MatchData fromJson(const QJsonObject &json);
    // A copy with a new status or joined list; every other field is kept.
    MatchData copyWith(std::optional<MatchStatus> newStatus = std::nullopt,
                       std::optional<QStringList> newJoined = std::nullopt) const;
    // "MatchData(field: value, ...)"
    QString toString() const;

    bool operator==(const MatchData &) const = default;

    QUORVANE_FOR_EACH_FIELD(MATCH_FIELDS)
};

size_t qHash(const MatchData &row, size_t seed = 0);
