/*
 * Gives a stored notification its column, JSON, text and hash forms.
 */
#include "cache/records/notification_data.h"

#include "cache/records/record_forms.h"

ColumnValues NotificationData::toColumns() const
{
    // A none thumb or sender is left out here, whereas toJson() keeps its key with null.
    return RecordFields::rowColumns(*this);
}

QJsonObject NotificationData::toJson(const ValueSerializer &serializer) const
{
    return RecordFields::rowJson(*this, serializer);
}

QString NotificationData::toString() const
{
    return RecordFields::printed(QStringLiteral("NotificationData"), *this);
}

size_t qHash(const NotificationData &row, size_t seed)
{
    return qHash(row.toString(), seed);
}
