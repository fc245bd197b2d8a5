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
          {QStringLiteral("id")}) {}

FriendshipTable FriendshipTable::createAlias(const QString &alias) const {
    FriendshipTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

FriendshipData FriendshipTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return FriendshipData{
        .id = StorageRules::readText(row, key("id")),
        .user = StorageRules::readText(row, key("user")),
        .status = StorageRules::readEnumeration<FriendshipStatus>(row, key("status")),
        .createdAt = StorageRules::readDateTime(row, key("created_at")),
        .lastUpdated = StorageRules::readDateTime(row, key("last_updated")),
    };
}

QList<FriendshipData> FriendshipTable::mapRows(const QueryResult &result) const {
    QList<FriendshipData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}

IntegrityReport FriendshipTable::validateIntegrity(const FriendshipCompanion &record,
                                                   bool isInserting) const {
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
