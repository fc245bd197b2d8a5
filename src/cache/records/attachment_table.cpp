/*
 * Describes the attachment table to TableInfo, with id as its key, and reads rows back. Single
 * rows and whole results alike go through the RecordFields readers.
 */
#include "cache/records/attachment_table.h"

#include "cache/records/record_forms.h"

AttachmentTable::AttachmentTable()
    : TableInfo(QStringLiteral("attachment"), RecordFields::columns<AttachmentData>(), {QStringLiteral("id")})
{
}

AttachmentData AttachmentTable::map(const ResultRow &row) const
{
    return RecordFields::readRow<AttachmentData>(row);
}

AttachmentData AttachmentTable::map(const SqlRow &row, const QString &tablePrefix) const
{
    // The keyed row becomes a one-row result, hence row index 0, and takes the same path as the
    // other overload.
    return map(ResultRow(QueryResult::ofRow(row), 0, tablePrefix));
}

QList<AttachmentData> AttachmentTable::mapRows(const QueryResult &result) const
{
    return RecordFields::readRows(*this, result);
}

IntegrityReport AttachmentTable::validateIntegrity(const AttachmentCompanion &record, bool isInserting) const
{
    return TableInfo::validateIntegrity(record.toColumns(), isInserting);
}
