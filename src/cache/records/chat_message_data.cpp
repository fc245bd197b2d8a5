/*
 * Converts a message row to columns, JSON and text through the shared RecordFields helpers.
 */
#include "cache/records/chat_message_data.h"

#include "cache/records/record_forms.h"

ColumnValues ChatMessageData::toColumns() const
{
    return RecordFields::rowColumns(*this);
}

QJsonObject ChatMessageData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

QString ChatMessageData::toString() const
{
    return RecordFields::printed(QStringLiteral("ChatMessageData"), *this);
}

size_t qHash(const ChatMessageData &row, size_t seed)
{
    // Equal rows print the same text and so hash alike; a field missing from toString() would not
    // affect the hash.
    return qHash(row.toString(), seed);
}
