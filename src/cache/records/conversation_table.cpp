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
                {QStringLiteral("id")}) {}

ConversationTable ConversationTable::createAlias(const QString &alias) const {
    ConversationTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

ConversationData ConversationTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return ConversationData{
        .id = StorageRules::readText(row, key("id")),
        .unreadCount = StorageRules::readInteger(row, key("unread_count")),
        .hasReachedEnd = StorageRules::readBoolean(row, key("has_reached_end")),
    };
}

QList<ConversationData> ConversationTable::mapRows(const QueryResult &result) const {
    QList<ConversationData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}

IntegrityReport ConversationTable::validateIntegrity(const ConversationCompanion &record,
                                                     bool isInserting) const {
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
