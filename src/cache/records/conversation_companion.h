#pragma once

#include "cache/records/conversation_fields.h"
#include "cache/sql/column_values.h"
#include "cache/sql/value.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A partial update of the "conversation" table: each slot present or absent.
// Written through an upsert, it inserts the row or overwrites only the present
// columns. Two records are equal when they write the same columns with the same
// stored values.
struct ConversationCompanion {
    CONVERSATION_FIELDS(QUORVANE_COMPANION_FIELD, QUORVANE_COMPANION_FIELD)
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "ConversationCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const ConversationCompanion &other) const { return toColumns() == other.toColumns(); }

    QUORVANE_FOR_EACH_FIELD(CONVERSATION_FIELDS)
};

size_t qHash(const ConversationCompanion &record, size_t seed = 0);
