#pragma once

#include "cache/records/match_companion.h"
#include "cache/records/match_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "match" table: the matches the client has fetched or received.
class MatchTable : public TableInfo {
public:
    using Row = MatchData;
    using Companion = MatchCompanion;

    MatchTable();
    // The same table under another name, for joins that read it twice.
    MatchTable createAlias(const QString &alias) const;
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    MatchData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    MatchData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<MatchData> mapRows(const QueryResult &result) const;
    IntegrityReport validateIntegrity(const MatchCompanion &record, bool isInserting = false) const;
};
