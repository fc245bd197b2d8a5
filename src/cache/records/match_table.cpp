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
          {QStringLiteral("id")})
{
}

MatchTable MatchTable::createAlias(const QString &alias) const
{
    MatchTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

MatchData MatchTable::map(const ResultRow &row) const
{
    return MatchData{
        .id = StorageRules::readText(row, "id"),
        .game = StorageRules::readText(row, "game"),
        .title = StorageRules::readText(row, "title"),
        .platform = StorageRules::readEnumeration<PlatformId>(row, "platform"),
        .date = StorageRules::readDateTime(row, "date"),
        .user = StorageRules::readText(row, "user"),
        .description = StorageRules::readText(row, "description"),
        .duration = StorageRules::readInteger(row, "duration"),
        .private_ = StorageRules::readBoolean(row, "private"),
        .tournament = StorageRules::readOptionalText(row, "tournament"),
        .status = StorageRules::readEnumeration<MatchStatus>(row, "status"),
        .joined = StorageRules::readTextList(row, "joined"),
        .inviteds = StorageRules::readTextList(row, "inviteds"),
        .blockedUsers = StorageRules::readTextList(row, "blocked_users"),
        .createdAt = StorageRules::readDateTime(row, "created_at"),
        .lastUpdated = StorageRules::readDateTime(row, "last_updated"),
        .updatedAt = StorageRules::readOptionalDateTime(row, "updated_at"),
        .lanEnabled = StorageRules::readBoolean(row, "lan_enabled"),
    };
}

MatchData MatchTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<MatchData> MatchTable::mapRows(const QueryResult &result) const
{
    QList<MatchData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}

IntegrityReport MatchTable::validateIntegrity(const MatchCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
