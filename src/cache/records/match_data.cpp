/*
 * Gives a stored match its column, JSON, text and hash forms, and makes changed copies.
 */
#include "cache/records/match_data.h"

#include "cache/records/record_forms.h"

ColumnValues MatchData::toColumns() const
{
    return RecordFields::rowColumns(*this);
}

QJsonObject MatchData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

MatchData MatchData::fromJson(const QJsonObject &json)
{
    // Takes no serializer, unlike toJson(), so JSON written through a custom one may not read
    // back.
    return RecordFields::rowFromJson<MatchData>(json);
}

MatchData MatchData::copyWith(std::optional<MatchStatus> newStatus,
                              std::optional<QStringList> newJoined) const
{
    MatchData copy = *this;
    if (newStatus)
        copy.status = *newStatus;
    // An empty list is still a value and empties joined; nullopt keeps the old list.
    if (newJoined)
        copy.joined = *newJoined;
    return copy;
}

QString MatchData::toString() const
{
    return RecordFields::printed(QStringLiteral("MatchData"), *this);
}

size_t qHash(const MatchData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
