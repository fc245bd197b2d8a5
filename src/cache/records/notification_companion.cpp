/*
 * Gives a partial notification update its column, text and hash forms.
 */
#include "cache/records/notification_companion.h"

#include "cache/records/record_forms.h"

ColumnValues NotificationCompanion::toColumns() const
{
    // A present sender holding none still counts as a column to write; an absent one does not.
    return RecordFields::companionColumns(*this);
}

QString NotificationCompanion::toString() const
{
    return RecordFields::printed(QStringLiteral("NotificationCompanion"), *this);
}

size_t qHash(const NotificationCompanion &record, size_t seed)
{
    return RecordFields::companionHash(record, seed);
}
