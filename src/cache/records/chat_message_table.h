#pragma once

#include "cache/records/chat_message_companion.h"
#include "cache/records/chat_message_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "chat_message" table: the messages of direct and match chats, pending ones included.
// Two columns after the row's own order the messages and are no field of the
// row: "full_date", the message's date in microseconds since the epoch ("date"
// keeps whole seconds), and "tie_rank", which orders messages of the same full
// date as the service does (higher is newer). The chat-message repository
// writes both; a row written without them holds 0 and sorts as the oldest.
class ChatMessageTable : public TableInfo {
public:
    using Row = ChatMessageData;
    using Companion = ChatMessageCompanion;

    ChatMessageTable();
    // The same table under another name, for joins that read it twice.
    ChatMessageTable createAlias(const QString &alias) const;
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    ChatMessageData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    ChatMessageData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<ChatMessageData> mapRows(const QueryResult &result) const;
    IntegrityReport validateIntegrity(const ChatMessageCompanion &record, bool isInserting = false) const;
};
