#include "cache/records/notifications_config_table.h"

#include "cache/sql/storage_rules.h"

NotificationsConfigTable::NotificationsConfigTable()
    : TableInfo(
          QStringLiteral("notifications_config"),
          {
              Column(QStringLiteral("origin"), QStringLiteral("origin"), ColumnKind::text, false),
              Column(QStringLiteral("type"), QStringLiteral("type"), ColumnKind::enumeration, false),
              Column(QStringLiteral("status"), QStringLiteral("status"), ColumnKind::enumeration, false),
              Column(QStringLiteral("change_at"), QStringLiteral("changeAt"), ColumnKind::dateTime, true),
          },
          {})
{
}

NotificationsConfigData NotificationsConfigTable::map(const ResultRow &row) const
{
    return NotificationsConfigData{
        .origin = StorageRules::readText(row, "origin"),
        .type = StorageRules::readEnumeration<NotificationConfigurationType>(row, "type"),
        .status = StorageRules::readEnumeration<NotificationConfigurationStatus>(row, "status"),
        .changeAt = StorageRules::readOptionalDateTime(row, "change_at"),
    };
}

NotificationsConfigData NotificationsConfigTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<NotificationsConfigData> NotificationsConfigTable::mapRows(const QueryResult &result) const
{
    QList<NotificationsConfigData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}
