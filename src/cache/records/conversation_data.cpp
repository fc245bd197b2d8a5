/*
 * Converts a conversation row to columns, JSON and text through the shared RecordFields helpers.
 */
#include "cache/records/conversation_data.h"

#include "cache/records/record_forms.h"

ColumnValues ConversationData::toColumns() const
{
    return RecordFields::rowColumns(*this);
}

QJsonObject ConversationData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

QString ConversationData::toString() const
{
    return RecordFields::printed(QStringLiteral("ConversationData"), *this);
}

size_t qHash(const ConversationData &row, size_t seed)
{
    // Hashing the printed text ties the hash to toString(): changing its format changes the hash
    // values too.
    return qHash(row.toString(), seed);
}
