#include "cache/records/attachment_table.h"

#include "cache/sql/storage_rules.h"

AttachmentTable::AttachmentTable()
    : TableInfo(
          QStringLiteral("attachment"),
          {
              Column(QStringLiteral("id"), QStringLiteral("id"), ColumnKind::text, false),
              Column(QStringLiteral("message"), QStringLiteral("message"), ColumnKind::text, false, {},
                     QStringLiteral("REFERENCES chat_message (id)")),
              Column(QStringLiteral("thumb"), QStringLiteral("thumb"), ColumnKind::text, true),
              Column(QStringLiteral("file"), QStringLiteral("file"), ColumnKind::text, false),
              Column(QStringLiteral("type"), QStringLiteral("type"), ColumnKind::enumeration, false),
              Column(QStringLiteral("created_at"), QStringLiteral("createdAt"), ColumnKind::dateTime, false),
              Column(QStringLiteral("updated_at"), QStringLiteral("updatedAt"), ColumnKind::dateTime, true),
          },
          {QStringLiteral("id")}) {}

AttachmentData AttachmentTable::map(const SqlRow &row, const QString &tablePrefix) const {
    const auto key = [&](const char *column) { return prefixedKey(tablePrefix, QLatin1String(column)); };
    return AttachmentData{
        .id = StorageRules::readText(row, key("id")),
        .message = StorageRules::readText(row, key("message")),
        .thumb = StorageRules::readOptionalText(row, key("thumb")),
        .file = StorageRules::readText(row, key("file")),
        .type = StorageRules::readEnumeration<AttachmentType>(row, key("type")),
        .createdAt = StorageRules::readDateTime(row, key("created_at")),
        .updatedAt = StorageRules::readOptionalDateTime(row, key("updated_at")),
    };
}

QList<AttachmentData> AttachmentTable::mapRows(const QueryResult &result) const {
    QList<AttachmentData> rows;
    for (const SqlRow &row : result.rows())
        rows << map(row, aliasedName());
    return rows;
}

IntegrityReport AttachmentTable::validateIntegrity(const AttachmentCompanion &record,
                                                   bool isInserting) const {
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
