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
                {QStringLiteral("id")})
{
}

UserTable UserTable::createAlias(const QString &alias) const
{
    UserTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

UserData UserTable::map(const ResultRow &row) const
{
    return UserData{
        .id = StorageRules::readText(row, "id"),
        .name = StorageRules::readText(row, "name"),
        .username = StorageRules::readText(row, "username"),
        .thumb = StorageRules::readText(row, "thumb"),
        .image = StorageRules::readText(row, "image"),
        .lastUpdated = StorageRules::readDateTime(row, "last_updated"),
        .subscriptionStatus = StorageRules::readEnumeration<SubscriptionStatus>(row, "subscription_status"),
    };
}

UserData UserTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<UserData> UserTable::mapRows(const QueryResult &result) const
{
    QList<UserData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}

IntegrityReport UserTable::validateIntegrity(const UserCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
