/*
 * Derives the columns, text and hash of a friendship update through the shared RecordFields
 * helpers.
 */
#include "cache/records/friendship_companion.h"

#include "cache/records/record_forms.h"

ColumnValues FriendshipCompanion::toColumns() const
{
    return RecordFields::companionColumns(*this);
}

QString FriendshipCompanion::toString() const
{
    return RecordFields::printed(QStringLiteral("FriendshipCompanion"), *this);
}

// Has to stay consistent with operator==, which compares the stored column values.
size_t qHash(const FriendshipCompanion &record, size_t seed)
{
    return RecordFields::companionHash(record, seed);
}
