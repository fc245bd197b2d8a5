/*
 * Gives a partial game update its column, text and hash forms.
 */
#include "cache/records/game_companion.h"

#include "cache/records/record_forms.h"

ColumnValues GameCompanion::toColumns() const
{
    return RecordFields::companionColumns(*this);
}

QString GameCompanion::toString() const
{
    return RecordFields::printed(QStringLiteral("GameCompanion"), *this);
}

// Must agree with operator==: records with equal toColumns() need equal hashes.
size_t qHash(const GameCompanion &record, size_t seed)
{
    return RecordFields::companionHash(record, seed);
}
