/*
 * Describes the "game" table, reads its rows and checks updates before they are written.
 */
#include "cache/records/game_table.h"

#include "cache/records/record_forms.h"

GameTable::GameTable()
    : TableInfo(QStringLiteral("game"), RecordFields::columns<GameData>(), {QStringLiteral("id")})
{
}

GameTable GameTable::createAlias(const QString &alias) const
{
    GameTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

GameData GameTable::map(const ResultRow &row) const
{
    return RecordFields::readRow<GameData>(row);
}

GameData GameTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    // Wraps the lone row as a result and reads position 0, so both overloads share one reader.
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<GameData> GameTable::mapRows(const QueryResult &result) const
{
    return RecordFields::readRows(*this, result);
}

IntegrityReport GameTable::validateIntegrity(const GameCompanion &record, bool isInserting) const
{
    // Absent slots are missing from toColumns(), so the check sees just the columns being set.
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
