/*
 * Gives a stored game its column, JSON, text and hash forms.
 */
#include "cache/records/game_data.h"

#include "cache/records/record_forms.h"

ColumnValues GameData::toColumns() const
{
    return RecordFields::rowColumns(*this);
}

QJsonObject GameData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

QString GameData::toString() const
{
    return RecordFields::printed(QStringLiteral("GameData"), *this);
}

size_t qHash(const GameData &row, size_t seed)
{
    // Hashing goes through the printed text, so changing that format changes the hashes too.
    return qHash(row.toString(), seed);
}
