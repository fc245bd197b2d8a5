#pragma once

#include "cache/records/notifications_config_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "notifications_config" table: notification settings (declared, written by no part of the client).
class NotificationsConfigTable : public TableInfo {
public:
    using Row = NotificationsConfigData;

    NotificationsConfigTable();
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    NotificationsConfigData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    NotificationsConfigData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<NotificationsConfigData> mapRows(const QueryResult &result) const;
};
