/*
 * Gives a stored notification setting its column, JSON, text and hash forms.
 */
#include "cache/records/notifications_config_data.h"

#include "cache/records/record_forms.h"

ColumnValues NotificationsConfigData::toColumns() const
{
    // With changeAt none, the result holds just origin, type and status; the JSON form still lists
    // all four fields.
    return RecordFields::rowColumns(*this);
}

QJsonObject NotificationsConfigData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

QString NotificationsConfigData::toString() const
{
    return RecordFields::printed(QStringLiteral("NotificationsConfigData"), *this);
}

size_t qHash(const NotificationsConfigData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
