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
          },
          {QStringLiteral("id")}) {}

ChatMessageTable ChatMessageTable::createAlias(const QString &alias) const {
    ChatMessageTable aliased;
    aliased.renameTo(alias);
    return aliased;
}

ChatMessageData ChatMessageTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return ChatMessageData{
        .id = StorageRules::readText(row, key("id")),
        .status = StorageRules::readEnumeration<ChatMessageStatus>(row, key("status")),
        .content = StorageRules::readText(row, key("content")),
        .conversation = StorageRules::readText(row, key("conversation")),
        .creator = StorageRules::readText(row, key("creator")),
        .date = StorageRules::readDateTime(row, key("date")),
        .updatedAt = StorageRules::readOptionalDateTime(row, key("updated_at")),
        .parentMessage = StorageRules::readOptionalText(row, key("parent_message")),
        .type = StorageRules::readEnumeration<ChatMessageType>(row, key("type")),
        .pending = StorageRules::readBoolean(row, key("pending")),
    };
}

QList<ChatMessageData> ChatMessageTable::mapRows(const QueryResult &result) const {
    QList<ChatMessageData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}

IntegrityReport ChatMessageTable::validateIntegrity(const ChatMessageCompanion &record,
                                                    bool isInserting) const {
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
