#pragma once

#include "cache/records/user_companion.h"
#include "cache/records/user_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "user" table: the users the client has met (authors, friends, owners, players, senders).
class UserTable : public TableInfo {
public:
    using Row = UserData;
    using Companion = UserCompanion;

    UserTable();
    // The same table under another name, for joins that read it twice.
    UserTable createAlias(const QString &alias) const;
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    UserData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    UserData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<UserData> mapRows(const QueryResult &result) const;
    IntegrityReport validateIntegrity(const UserCompanion &record, bool isInserting = false) const;
};
