#include "cache/records/user_table.h"

#include "cache/sql/storage_rules.h"

UserTable::UserTable()
    : TableInfo(QStringLiteral("user"),
                {
                    Column(QStringLiteral("id"), QStringLiteral("id"), ColumnKind::text, false),
                    Column(QStringLiteral("name"), QStringLiteral("name"), ColumnKind::text, false),
                    Column(QStringLiteral("username"), QStringLiteral("username"), ColumnKind::text, false),
                    Column(QStringLiteral("thumb"), QStringLiteral("thumb"), ColumnKind::text, false),
                    Column(QStringLiteral("image"), QStringLiteral("image"), ColumnKind::text, false),
                    Column(QStringLiteral("last_updated"), QStringLiteral("lastUpdated"),
                           ColumnKind::dateTime, false, Column::currentTimeDefault()),
                    Column(QStringLiteral("subscription_status"), QStringLiteral("subscriptionStatus"),
                           ColumnKind::enumeration, false),
                },
                {QStringLiteral("id")}) {}

UserTable UserTable::createAlias(const QString &alias) const {
    UserTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

UserData UserTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return UserData{
        .id = StorageRules::readText(row, key("id")),
        .name = StorageRules::readText(row, key("name")),
        .username = StorageRules::readText(row, key("username")),
        .thumb = StorageRules::readText(row, key("thumb")),
        .image = StorageRules::readText(row, key("image")),
        .lastUpdated = StorageRules::readDateTime(row, key("last_updated")),
        .subscriptionStatus =
            StorageRules::readEnumeration<SubscriptionStatus>(row, key("subscription_status")),
    };
}

QList<UserData> UserTable::mapRows(const QueryResult &result) const {
    QList<UserData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}

IntegrityReport UserTable::validateIntegrity(const UserCompanion &record, bool isInserting) const {
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
