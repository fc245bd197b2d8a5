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
          {QStringLiteral("id")}) {}

GameTable GameTable::createAlias(const QString &alias) const {
    GameTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

GameData GameTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return GameData{
        .id = StorageRules::readText(row, key("id")),
        .name = StorageRules::readText(row, key("name")),
        .slug = StorageRules::readText(row, key("slug")),
        .apiId = StorageRules::readInteger(row, key("api_id")),
        .platforms = StorageRules::readPlatformList(row, key("platforms")),
        .background = StorageRules::readOptionalText(row, key("background")),
        .screenshots = StorageRules::readTextList(row, key("screenshots")),
        .description = StorageRules::readText(row, key("description")),
        .lastUpdated = StorageRules::readDateTime(row, key("last_updated")),
    };
}

QList<GameData> GameTable::mapRows(const QueryResult &result) const {
    QList<GameData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}

IntegrityReport GameTable::validateIntegrity(const GameCompanion &record, bool isInserting) const {
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
