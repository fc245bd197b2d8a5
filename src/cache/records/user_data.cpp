/*
 * Hands the row to the shared record templates. The hash is taken from the printed text, so
 * changing how fields print changes it too.
 */
#include "cache/records/user_data.h"

#include "cache/records/record_forms.h"

ColumnValues UserData::toColumns() const
{
    return RecordFields::rowColumns(*this);
}

QJsonObject UserData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

QString UserData::toString() const
{
    return RecordFields::printed(QStringLiteral("UserData"), *this);
}

size_t qHash(const UserData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
