#pragma once

#include "cache/records/game_companion.h"
#include "cache/records/game_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "game" table: the games that matches refer to.
class GameTable : public TableInfo {
public:
    using Row = GameData;
    using Companion = GameCompanion;

    GameTable();
    // The same table under another name, for joins that read it twice.
    GameTable createAlias(const QString &alias) const;
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    GameData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    GameData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<GameData> mapRows(const QueryResult &result) const;
    IntegrityReport validateIntegrity(const GameCompanion &record, bool isInserting = false) const;
};
