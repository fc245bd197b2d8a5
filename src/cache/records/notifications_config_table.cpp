/*
 * Describes the "notifications_config" table and reads its rows; it has no partial update and so
 * no integrity check of its own.
 */
#include "cache/records/notifications_config_table.h"

#include "cache/records/record_forms.h"

// The last list is empty because this row has no id field, unlike the other tables here.
NotificationsConfigTable::NotificationsConfigTable()
    : TableInfo(QStringLiteral("notifications_config"), RecordFields::columns<NotificationsConfigData>(), {})
{
}

NotificationsConfigData NotificationsConfigTable::map(const ResultRow &row) const
{
    return RecordFields::readRow<NotificationsConfigData>(row);
}

NotificationsConfigData NotificationsConfigTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<NotificationsConfigData> NotificationsConfigTable::mapRows(const QueryResult &result) const
{
    return RecordFields::readRows(*this, result);
}
