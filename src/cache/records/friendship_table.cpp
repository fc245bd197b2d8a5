/*
 * Ties the "friendship" table to its row's field list: the columns and the row reader come from
 * templates over that list, so neither is spelled out here.
 */
#include "cache/records/friendship_table.h"

#include "cache/records/record_forms.h"

FriendshipTable::FriendshipTable()
    : TableInfo(QStringLiteral("friendship"), RecordFields::columns<FriendshipData>(), {QStringLiteral("id")})
{
}

FriendshipTable FriendshipTable::createAlias(const QString &alias) const
{
    // Renaming a fresh table leaves this one's own name alone, so both can stand in one join.
    FriendshipTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

FriendshipData FriendshipTable::map(const ResultRow &row) const
{
    return RecordFields::readRow<FriendshipData>(row);
}

FriendshipData FriendshipTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<FriendshipData> FriendshipTable::mapRows(const QueryResult &result) const
{
    return RecordFields::readRows(*this, result);
}

IntegrityReport FriendshipTable::validateIntegrity(const FriendshipCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
