/*
 * Describes the "notification" table for queries and joins, reads its rows, and passes partial
 * updates to the shared integrity check.
 */
#include "cache/records/notification_table.h"

#include "cache/records/record_forms.h"

NotificationTable::NotificationTable()
    : TableInfo(QStringLiteral("notification"), RecordFields::columns<NotificationData>(),
                {QStringLiteral("id")})
{
}

NotificationTable NotificationTable::createAlias(const QString &alias) const
{
    // The alias starts with the default name and the same columns; renameTo() then changes the new
    // object, not this one.
    NotificationTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

NotificationData NotificationTable::map(const ResultRow &row) const
{
    return RecordFields::readRow<NotificationData>(row);
}

NotificationData NotificationTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<NotificationData> NotificationTable::mapRows(const QueryResult &result) const
{
    // Passing the table itself supplies the name to read under, such as "n" after
    // createAlias("n").
    return RecordFields::readRows(*this, result);
}

IntegrityReport NotificationTable::validateIntegrity(const NotificationCompanion &record,
                                                     bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
