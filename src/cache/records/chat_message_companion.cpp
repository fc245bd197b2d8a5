/*
 * Derives the columns, text and hash of a message update through the shared RecordFields helpers.
 */
#include "cache/records/chat_message_companion.h"

#include "cache/records/record_forms.h"

ColumnValues ChatMessageCompanion::toColumns() const
{
    return RecordFields::companionColumns(*this);
}

QString ChatMessageCompanion::toString() const
{
    return RecordFields::printed(QStringLiteral("ChatMessageCompanion"), *this);
}

// Must agree with operator==, which compares toColumns(): equal records need equal hashes.
size_t qHash(const ChatMessageCompanion &record, size_t seed)
{
    return RecordFields::companionHash(record, seed);
}
