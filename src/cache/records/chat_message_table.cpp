#include "cache/records/chat_message_table.h"

#include "cache/sql/storage_rules.h"

ChatMessageTable::ChatMessageTable()
    : TableInfo(
          QStringLiteral("chat_message"),
          {
              Column(QStringLiteral("id"), QStringLiteral("id"), ColumnKind::text, false),
              Column(QStringLiteral("status"), QStringLiteral("status"), ColumnKind::enumeration, false),
              Column(QStringLiteral("content"), QStringLiteral("content"), ColumnKind::text, false),
              Column(QStringLiteral("conversation"), QStringLiteral("conversation"), ColumnKind::text, false),
              Column(QStringLiteral("creator"), QStringLiteral("creator"), ColumnKind::text, false, {},
                     QStringLiteral("REFERENCES user (id)")),
              Column(QStringLiteral("date"), QStringLiteral("date"), ColumnKind::dateTime, false),
              Column(QStringLiteral("updated_at"), QStringLiteral("updatedAt"), ColumnKind::dateTime, true),
              Column(QStringLiteral("parent_message"), QStringLiteral("parentMessage"), ColumnKind::text,
                     true, {}, QStringLiteral("REFERENCES chat_message (id)")),
              Column(QStringLiteral("type"), QStringLiteral("type"), ColumnKind::enumeration, false),
              Column(QStringLiteral("pending"), QStringLiteral("pending"), ColumnKind::boolean, false,
                     QStringLiteral("0")),
              Column(QStringLiteral("full_date"), QStringLiteral("fullDate"), ColumnKind::integer, false,
                     QStringLiteral("0")),
              Column(QStringLiteral("tie_rank"), QStringLiteral("tieRank"), ColumnKind::integer, false,
                     QStringLiteral("0")),
          },
          {QStringLiteral("id")})
{
}

ChatMessageTable ChatMessageTable::createAlias(const QString &alias) const
{
    ChatMessageTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

ChatMessageData ChatMessageTable::map(const ResultRow &row) const
{
    return ChatMessageData{
        .id = StorageRules::readText(row, "id"),
        .status = StorageRules::readEnumeration<ChatMessageStatus>(row, "status"),
        .content = StorageRules::readText(row, "content"),
        .conversation = StorageRules::readText(row, "conversation"),
        .creator = StorageRules::readText(row, "creator"),
        .date = StorageRules::readDateTime(row, "date"),
        .updatedAt = StorageRules::readOptionalDateTime(row, "updated_at"),
        .parentMessage = StorageRules::readOptionalText(row, "parent_message"),
        .type = StorageRules::readEnumeration<ChatMessageType>(row, "type"),
        .pending = StorageRules::readBoolean(row, "pending"),
    };
}

ChatMessageData ChatMessageTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<ChatMessageData> ChatMessageTable::mapRows(const QueryResult &result) const
{
    QList<ChatMessageData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}

IntegrityReport ChatMessageTable::validateIntegrity(const ChatMessageCompanion &record,
                                                    bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
