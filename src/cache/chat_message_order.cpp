/*
 * Converts service messages to records in unchanged order and applies the shared newest-first sort
 * to queries.
 */
#include "cache/chat_message_order.h"

#include "cache/records/companion_converters.h"

QList<ChatMessageCompanion> companionsOf(const QList<ChatMessage> &messages)
{
    QList<ChatMessageCompanion> records;
    records.reserve(messages.size());
    for (const ChatMessage &message : messages)
        records << toCompanion(message);
    return records;
}

// The row id comes last to settle equal dates and ranks, so pages have fixed borders.
SelectQuery &newestFirst(SelectQuery &query, const ChatMessageTable &messages)
{
    return query.orderBy(messages.column(QStringLiteral("full_date")), SelectQuery::Order::descending)
        .orderBy(messages.column(QStringLiteral("tie_rank")), SelectQuery::Order::descending)
        .orderBy(messages.rowId(), SelectQuery::Order::descending);
}
