#pragma once

#include "cache/records/friendship_companion.h"
#include "cache/records/friendship_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "friendship" table: the signed-in user's friendships, each with the other user's id.
class FriendshipTable : public TableInfo {
public:
    using Row = FriendshipData;
    using Companion = FriendshipCompanion;

    FriendshipTable();
    // The same table under another name, for joins that read it twice.
    FriendshipTable createAlias(const QString &alias) const;
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    FriendshipData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    FriendshipData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<FriendshipData> mapRows(const QueryResult &result) const;
    IntegrityReport validateIntegrity(const FriendshipCompanion &record, bool isInserting = false) const;
};
