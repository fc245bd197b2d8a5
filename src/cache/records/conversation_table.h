#pragma once

#include "cache/records/conversation_companion.h"
#include "cache/records/conversation_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "conversation" table: the paging state of one chat.
class ConversationTable : public TableInfo {
public:
    using Row = ConversationData;
    using Companion = ConversationCompanion;

    ConversationTable();
    // The same table under another name, for joins that read it twice.
    ConversationTable createAlias(const QString &alias) const;
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    ConversationData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    ConversationData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<ConversationData> mapRows(const QueryResult &result) const;
    IntegrityReport validateIntegrity(const ConversationCompanion &record, bool isInserting = false) const;
};
