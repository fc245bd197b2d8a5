#pragma once

#include "cache/sql/column_values.h"
#include "cache/sql/value.h"
#include "core/moment.h"
#include "models/enumerations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A partial update of the "chat_message" table: each slot present or absent.
// Written through an upsert, it inserts the row or overwrites only the present
// columns. Two records are equal when they write the same columns with the same
// stored values.
struct ChatMessageCompanion {
    Value<QString> id{};
    Value<ChatMessageStatus> status{};
    Value<QString> content{};
    Value<QString> conversation{};
    Value<QString> creator{};
    Value<Moment> date{};
    Value<std::optional<Moment>> updatedAt{};
    Value<std::optional<QString>> parentMessage{};
    Value<ChatMessageType> type{};
    Value<bool> pending{};
    // SQLite's row id; no writer of the client sets it.
    Value<qint64> rowid{};

    // The required columns present, every other slot absent unless given.
    static ChatMessageCompanion insert(QString id, ChatMessageStatus status, QString content,
                                       QString conversation, QString creator, Moment date,
                                       ChatMessageType type, Value<std::optional<Moment>> updatedAt = {},
                                       Value<std::optional<QString>> parentMessage = {},
                                       Value<bool> pending = {}, Value<qint64> rowid = {});
    // Every present slot under its column name with its stored value, "rowid" last.
    ColumnValues toColumns() const;
    // "ChatMessageCompanion(field: Value(x), field: Value.absent(), ..., rowid: ...)"
    QString toString() const;

    bool operator==(const ChatMessageCompanion &other) const { return toColumns() == other.toColumns(); }
};

size_t qHash(const ChatMessageCompanion &record, size_t seed = 0);
