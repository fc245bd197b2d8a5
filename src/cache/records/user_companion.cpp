/*
 * Hands the partial update to the shared record templates; the hash starts from the same present
 * columns that equality compares.
 */
#include "cache/records/user_companion.h"

#include "cache/records/record_forms.h"

ColumnValues UserCompanion::toColumns() const
{
    return RecordFields::companionColumns(*this);
}

QString UserCompanion::toString() const
{
    return RecordFields::printed(QStringLiteral("UserCompanion"), *this);
}

size_t qHash(const UserCompanion &record, size_t seed)
{
    return RecordFields::companionHash(record, seed);
}
