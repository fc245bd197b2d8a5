#include "cache/records/friendship_table.h"

#include "cache/sql/storage_rules.h"

FriendshipTable::FriendshipTable()
    : TableInfo(
          QStringLiteral("friendship"),
          {
              Column(QStringLiteral("id"), QStringLiteral("id"), ColumnKind::text, false),
              Column(QStringLiteral("user"), QStringLiteral("user"), ColumnKind::text, false, {},
                     QStringLiteral("REFERENCES user (id)")),
              Column(QStringLiteral("status"), QStringLiteral("status"), ColumnKind::enumeration, false),
              Column(QStringLiteral("created_at"), QStringLiteral("createdAt"), ColumnKind::dateTime, false),
              Column(QStringLiteral("last_updated"), QStringLiteral("lastUpdated"), ColumnKind::dateTime,
                     false, Column::currentTimeDefault()),
          },
          {QStringLiteral("id")})
{
}

FriendshipTable FriendshipTable::createAlias(const QString &alias) const
{
    FriendshipTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

FriendshipData FriendshipTable::map(const ResultRow &row) const
{
    return FriendshipData{
        .id = StorageRules::readText(row, "id"),
        .user = StorageRules::readText(row, "user"),
        .status = StorageRules::readEnumeration<FriendshipStatus>(row, "status"),
        .createdAt = StorageRules::readDateTime(row, "created_at"),
        .lastUpdated = StorageRules::readDateTime(row, "last_updated"),
    };
}

FriendshipData FriendshipTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<FriendshipData> FriendshipTable::mapRows(const QueryResult &result) const
{
    QList<FriendshipData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}

IntegrityReport FriendshipTable::validateIntegrity(const FriendshipCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
