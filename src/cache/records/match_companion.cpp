/*
 * Gives a partial match update its column, text and hash forms.
 */
#include "cache/records/match_companion.h"

#include "cache/records/record_forms.h"

ColumnValues MatchCompanion::toColumns() const
{
    return RecordFields::companionColumns(*this);
}

QString MatchCompanion::toString() const
{
    return RecordFields::printed(QStringLiteral("MatchCompanion"), *this);
}

size_t qHash(const MatchCompanion &record, size_t seed)
{
    // Has to follow the same column values that operator== compares.
    return RecordFields::companionHash(record, seed);
}
