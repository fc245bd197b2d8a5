/*
 * Derives the columns, text and hash of a paging-state update through the shared RecordFields
 * helpers.
 */
#include "cache/records/conversation_companion.h"

#include "cache/records/record_forms.h"

ColumnValues ConversationCompanion::toColumns() const
{
    // With only id and hasReachedEnd set, this gives two columns, and an upsert keeps the stored
    // unread_count.
    return RecordFields::companionColumns(*this);
}

QString ConversationCompanion::toString() const
{
    return RecordFields::printed(QStringLiteral("ConversationCompanion"), *this);
}

size_t qHash(const ConversationCompanion &record, size_t seed)
{
    return RecordFields::companionHash(record, seed);
}
