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
          {QStringLiteral("id")})
{
}

AttachmentData AttachmentTable::map(const ResultRow &row) const
{
    return AttachmentData{
        .id = StorageRules::readText(row, "id"),
        .message = StorageRules::readText(row, "message"),
        .thumb = StorageRules::readOptionalText(row, "thumb"),
        .file = StorageRules::readText(row, "file"),
        .type = StorageRules::readEnumeration<AttachmentType>(row, "type"),
        .createdAt = StorageRules::readDateTime(row, "created_at"),
        .updatedAt = StorageRules::readOptionalDateTime(row, "updated_at"),
    };
}

AttachmentData AttachmentTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<AttachmentData> AttachmentTable::mapRows(const QueryResult &result) const
{
    QList<AttachmentData> rows;
    rows.reserve(result.size());
    for (qsizetype index = 0; index < result.size(); ++index)
        rows << map(ResultRow(result, index, aliasedName()));
    return rows;
}

IntegrityReport AttachmentTable::validateIntegrity(const AttachmentCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
