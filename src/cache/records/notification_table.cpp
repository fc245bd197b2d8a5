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
                {QStringLiteral("id")}) {}

NotificationTable NotificationTable::createAlias(const QString &alias) const {
    NotificationTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

NotificationData NotificationTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return NotificationData{
        .id = StorageRules::readText(row, key("id")),
        .type = StorageRules::readEnumeration<NotificationType>(row, key("type")),
        .title = StorageRules::readText(row, key("title")),
        .thumb = StorageRules::readOptionalText(row, key("thumb")),
        .sender = StorageRules::readOptionalText(row, key("sender")),
        .path = StorageRules::readText(row, key("path")),
        .read = StorageRules::readBoolean(row, key("read")),
        .date = StorageRules::readDateTime(row, key("date")),
        .createdAt = StorageRules::readDateTime(row, key("created_at")),
    };
}

QList<NotificationData> NotificationTable::mapRows(const QueryResult &result) const {
    QList<NotificationData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}

IntegrityReport NotificationTable::validateIntegrity(const NotificationCompanion &record,
                                                     bool isInserting) const {
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
