#include "cache/records/notification_table.h"

#include "cache/sql/storage_rules.h"

NotificationTable::NotificationTable()
    : TableInfo(QStringLiteral("notification"),
                {
                    Column(QStringLiteral("id"), QStringLiteral("id"), ColumnKind::text, false),
                    Column(QStringLiteral("type"), QStringLiteral("type"), ColumnKind::enumeration, false),
                    Column(QStringLiteral("title"), QStringLiteral("title"), ColumnKind::text, false),
                    Column(QStringLiteral("thumb"), QStringLiteral("thumb"), ColumnKind::text, true),
                    Column(QStringLiteral("sender"), QStringLiteral("sender"), ColumnKind::text, true, {},
                           QStringLiteral("REFERENCES user (id)")),
                    Column(QStringLiteral("path"), QStringLiteral("path"), ColumnKind::text, false),
                    Column(QStringLiteral("read"), QStringLiteral("read"), ColumnKind::boolean, false),
                    Column(QStringLiteral("date"), QStringLiteral("date"), ColumnKind::dateTime, false),
                    Column(QStringLiteral("created_at"), QStringLiteral("createdAt"), ColumnKind::dateTime,
                           false, Column::currentTimeDefault()),
                },
                {QStringLiteral("id")})
{
}

NotificationTable NotificationTable::createAlias(const QString &alias) const
{
    NotificationTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

NotificationData NotificationTable::map(const ResultRow &row) const
{
    return NotificationData{
        .id = StorageRules::readText(row, "id"),
        .type = StorageRules::readEnumeration<NotificationType>(row, "type"),
        .title = StorageRules::readText(row, "title"),
        .thumb = StorageRules::readOptionalText(row, "thumb"),
        .sender = StorageRules::readOptionalText(row, "sender"),
        .path = StorageRules::readText(row, "path"),
        .read = StorageRules::readBoolean(row, "read"),
        .date = StorageRules::readDateTime(row, "date"),
        .createdAt = StorageRules::readDateTime(row, "created_at"),
    };
}

NotificationData NotificationTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<NotificationData> NotificationTable::mapRows(const QueryResult &result) const
{
    QList<NotificationData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}

IntegrityReport NotificationTable::validateIntegrity(const NotificationCompanion &record,
                                                     bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
