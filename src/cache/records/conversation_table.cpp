#include "cache/records/conversation_table.h"

#include "cache/sql/storage_rules.h"

ConversationTable::ConversationTable()
    : TableInfo(QStringLiteral("conversation"),
                {
                    Column(QStringLiteral("id"), QStringLiteral("id"), ColumnKind::text, false),
                    Column(QStringLiteral("unread_count"), QStringLiteral("unreadCount"), ColumnKind::integer,
                           false, QStringLiteral("0")),
                    Column(QStringLiteral("has_reached_end"), QStringLiteral("hasReachedEnd"),
                           ColumnKind::boolean, false, QStringLiteral("0")),
                },
                {QStringLiteral("id")})
{
}

ConversationTable ConversationTable::createAlias(const QString &alias) const
{
    ConversationTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

ConversationData ConversationTable::map(const ResultRow &row) const
{
    return ConversationData{
        .id = StorageRules::readText(row, "id"),
        .unreadCount = StorageRules::readInteger(row, "unread_count"),
        .hasReachedEnd = StorageRules::readBoolean(row, "has_reached_end"),
    };
}

ConversationData ConversationTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<ConversationData> ConversationTable::mapRows(const QueryResult &result) const
{
    QList<ConversationData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}

IntegrityReport ConversationTable::validateIntegrity(const ConversationCompanion &record,
                                                     bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
