/*
 * Converts a friendship row to columns, JSON and text through the shared RecordFields helpers.
 */
#include "cache/records/friendship_data.h"

#include "cache/records/record_forms.h"

ColumnValues FriendshipData::toColumns() const
{
    return RecordFields::rowColumns(*this);
}

QJsonObject FriendshipData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

QString FriendshipData::toString() const
{
    return RecordFields::printed(QStringLiteral("FriendshipData"), *this);
}

size_t qHash(const FriendshipData &row, size_t seed)
{
    // Rows equal field by field print alike, so hashing the text keeps the hash in step with
    // operator==.
    return qHash(row.toString(), seed);
}
