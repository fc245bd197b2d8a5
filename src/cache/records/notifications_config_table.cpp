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
          {}) {}

NotificationsConfigData NotificationsConfigTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return NotificationsConfigData{
        .origin = StorageRules::readText(row, key("origin")),
        .type = StorageRules::readEnumeration<NotificationConfigurationType>(row, key("type")),
        .status = StorageRules::readEnumeration<NotificationConfigurationStatus>(row, key("status")),
        .changeAt = StorageRules::readOptionalDateTime(row, key("change_at")),
    };
}

QList<NotificationsConfigData> NotificationsConfigTable::mapRows(const QueryResult &result) const {
    QList<NotificationsConfigData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}
