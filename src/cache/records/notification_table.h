#pragma once

#include "cache/records/notification_companion.h"
#include "cache/records/notification_data.h"
#include "cache/sql/query_result.h"
#include "cache/sql/result_row.h"
#include "cache/sql/table_info.h"

// The "notification" table: the signed-in user's in-app notifications.
class NotificationTable : public TableInfo {
public:
    using Row = NotificationData;
    using Companion = NotificationCompanion;

    NotificationTable();
    // The same table under another name, for joins that read it twice.
    NotificationTable createAlias(const QString &alias) const;
    // The row read from one row of a select's result, each column under the
    // ResultRow's prefix; a NULL in a NOT NULL column or a position outside
    // its enumeration fails the read.
    NotificationData map(const ResultRow &row) const;
    // The same from a keyed row, with each column under "prefix.column" when a
    // prefix is given.
    NotificationData map(const SqlRow &row, const QString &tablePrefix = {}) const;
    // Every row of a SelectQuery result, read under this table's (alias) name.
    QList<NotificationData> mapRows(const QueryResult &result) const;
    IntegrityReport validateIntegrity(const NotificationCompanion &record, bool isInserting = false) const;
};
