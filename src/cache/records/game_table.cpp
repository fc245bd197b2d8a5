#include "cache/records/game_table.h"

#include "cache/sql/storage_rules.h"

GameTable::GameTable()
    : TableInfo(
          QStringLiteral("game"),
          {
              Column(QStringLiteral("id"), QStringLiteral("id"), ColumnKind::text, false),
              Column(QStringLiteral("name"), QStringLiteral("name"), ColumnKind::text, false),
              Column(QStringLiteral("slug"), QStringLiteral("slug"), ColumnKind::text, false),
              Column(QStringLiteral("api_id"), QStringLiteral("apiId"), ColumnKind::integer, false, {},
                     QStringLiteral("UNIQUE")),
              Column(QStringLiteral("platforms"), QStringLiteral("platforms"), ColumnKind::platformList,
                     false),
              Column(QStringLiteral("background"), QStringLiteral("background"), ColumnKind::text, true),
              Column(QStringLiteral("screenshots"), QStringLiteral("screenshots"), ColumnKind::textList,
                     false),
              Column(QStringLiteral("description"), QStringLiteral("description"), ColumnKind::text, false),
              Column(QStringLiteral("last_updated"), QStringLiteral("lastUpdated"), ColumnKind::dateTime,
                     false, Column::currentTimeDefault()),
          },
          {QStringLiteral("id")})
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
    return GameData{
        .id = StorageRules::readText(row, "id"),
        .name = StorageRules::readText(row, "name"),
        .slug = StorageRules::readText(row, "slug"),
        .apiId = StorageRules::readInteger(row, "api_id"),
        .platforms = StorageRules::readPlatformList(row, "platforms"),
        .background = StorageRules::readOptionalText(row, "background"),
        .screenshots = StorageRules::readTextList(row, "screenshots"),
        .description = StorageRules::readText(row, "description"),
        .lastUpdated = StorageRules::readDateTime(row, "last_updated"),
    };
}

GameData GameTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<GameData> GameTable::mapRows(const QueryResult &result) const
{
    QList<GameData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}

IntegrityReport GameTable::validateIntegrity(const GameCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
