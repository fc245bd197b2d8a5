#include "cache/records/match_table.h"

#include "cache/sql/storage_rules.h"

MatchTable::MatchTable()
    : TableInfo(
          QStringLiteral("match"),
          {
              Column(QStringLiteral("id"), QStringLiteral("id"), ColumnKind::text, false),
              Column(QStringLiteral("game"), QStringLiteral("game"), ColumnKind::text, false, {},
                     QStringLiteral("REFERENCES game (id)")),
              Column(QStringLiteral("title"), QStringLiteral("title"), ColumnKind::text, false),
              Column(QStringLiteral("platform"), QStringLiteral("platform"), ColumnKind::enumeration, false),
              Column(QStringLiteral("date"), QStringLiteral("date"), ColumnKind::dateTime, false),
              Column(QStringLiteral("user"), QStringLiteral("user"), ColumnKind::text, false, {},
                     QStringLiteral("REFERENCES user (id)")),
              Column(QStringLiteral("description"), QStringLiteral("description"), ColumnKind::text, false),
              Column(QStringLiteral("duration"), QStringLiteral("duration"), ColumnKind::integer, false),
              Column(QStringLiteral("private"), QStringLiteral("private"), ColumnKind::boolean, false),
              Column(QStringLiteral("tournament"), QStringLiteral("tournament"), ColumnKind::text, true),
              Column(QStringLiteral("status"), QStringLiteral("status"), ColumnKind::enumeration, false),
              Column(QStringLiteral("joined"), QStringLiteral("joined"), ColumnKind::textList, false),
              Column(QStringLiteral("inviteds"), QStringLiteral("inviteds"), ColumnKind::textList, false),
              Column(QStringLiteral("blocked_users"), QStringLiteral("blockedUsers"), ColumnKind::textList,
                     false),
              Column(QStringLiteral("created_at"), QStringLiteral("createdAt"), ColumnKind::dateTime, false),
              Column(QStringLiteral("last_updated"), QStringLiteral("lastUpdated"), ColumnKind::dateTime,
                     false, Column::currentTimeDefault()),
              Column(QStringLiteral("updated_at"), QStringLiteral("updatedAt"), ColumnKind::dateTime, true),
              Column(QStringLiteral("lan_enabled"), QStringLiteral("lanEnabled"), ColumnKind::boolean, false,
                     QStringLiteral("0")),
          },
          {QStringLiteral("id")}) {}

MatchTable MatchTable::createAlias(const QString &alias) const {
    MatchTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

MatchData MatchTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return MatchData{
        .id = StorageRules::readText(row, key("id")),
        .game = StorageRules::readText(row, key("game")),
        .title = StorageRules::readText(row, key("title")),
        .platform = StorageRules::readEnumeration<PlatformId>(row, key("platform")),
        .date = StorageRules::readDateTime(row, key("date")),
        .user = StorageRules::readText(row, key("user")),
        .description = StorageRules::readText(row, key("description")),
        .duration = StorageRules::readInteger(row, key("duration")),
        .private_ = StorageRules::readBoolean(row, key("private")),
        .tournament = StorageRules::readOptionalText(row, key("tournament")),
        .status = StorageRules::readEnumeration<MatchStatus>(row, key("status")),
        .joined = StorageRules::readTextList(row, key("joined")),
        .inviteds = StorageRules::readTextList(row, key("inviteds")),
        .blockedUsers = StorageRules::readTextList(row, key("blocked_users")),
        .createdAt = StorageRules::readDateTime(row, key("created_at")),
        .lastUpdated = StorageRules::readDateTime(row, key("last_updated")),
        .updatedAt = StorageRules::readOptionalDateTime(row, key("updated_at")),
        .lanEnabled = StorageRules::readBoolean(row, key("lan_enabled")),
    };
}

QList<MatchData> MatchTable::mapRows(const QueryResult &result) const {
    QList<MatchData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}

IntegrityReport MatchTable::validateIntegrity(const MatchCompanion &record, bool isInserting) const {
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
